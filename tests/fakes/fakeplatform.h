#pragma once

#include "platform/qt/enumeratingplatform.h"
#include "faketree.h"
#include "core/mapwindow.h"
#include "platform/platform.h"
#include "platform/views.h"

#include <QStringList>
#include <deque>
#include <functional>

// Thrown where the real program would end the process.
struct ProgramEnded
{
};

struct ShownMessage
{
    QString prompt;
    MessageStyle style;
    QString title;
};

// The platform services over a made-up tree, with scripted answers. Every box, command,
// pump, pointer change and window operation is written to one log, in order.
class FakePlatform : public EnumeratingPlatform
{
public:
    // Lists the made-up tree, or the folders of another source (a real file system).
    explicit FakePlatform(FolderSource *folders = nullptr);

    FakeTree tree;
    QStringList log;
    std::deque<QString> textAnswers;   // empty text once used up
    std::deque<Answer> messageAnswers;    // OK, or No for a question, once used up
    QList<ShownMessage> messages;
    QStringList asked;                 // titles of the input boxes
    QList<QPair<QString, WindowMode>> commands;
    bool commandsFail = false;
    QStringList started; // the maps the game was told to start on
    ScreenMetrics metrics{12000, 9000, 15, 15};
    Pointer pointer = Pointer::Default;
    std::function<void()> onPump;
    QString installedMaps;             // what installedMapFolder answers
    QString matchRefusal;              // what prepareMatch answers
    int searchesBegun = 0;
    int searchesEnded = 0;
    QString searchedSubfolders; // the pattern the last search told it enters

    Answer showMessage(const QString &prompt, MessageStyle style, const QString &title) override;
    QString askText(const QString &prompt, const QString &title) override;
    void runCommand(const QString &commandLine, WindowMode windowMode) override;
    QString prepareMatch(const MatchOptions &options) override;
    void pumpEvents() override;
    ScreenMetrics screen() const override { return metrics; }
    void setPointer(Pointer value) override;
    [[noreturn]] void endProgram() override;
    QString installedMapFolder() const override { return installedMaps; }
    void searchBegins(const QString &subfolders) override;
    void searchEnds() override;
    void mapStarted(const QString &fileName) override { started << fileName; }
};

class FakeCaption : public Caption
{
public:
    void setText(const QString &text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

class FakeListBox : public ListBox
{
public:
    QStringList items;
    int top = 10000;
    QList<int> tops;

    void addItem(const QString &text) override { items.append(text); }
    int count() const override { return int(items.size()); }
    QString item(int index) const override { return items.value(index); }
    void setTop(int twips) override
    {
        top = twips;
        tops.append(twips);
    }
};

class FakeWindow : public WindowOps
{
public:
    explicit FakeWindow(QStringList &log) : m_log(log) {}
    bool visible = false;

    void hide() override { visible = false; m_log.append(QStringLiteral("hide")); }
    void show() override { visible = true; m_log.append(QStringLiteral("show")); }
    void unload() override { visible = false; m_log.append(QStringLiteral("unload")); }

private:
    QStringList &m_log;
};

class FakeFolderView : public FolderView
{
public:
    explicit FakeFolderView(FakeTree &tree) : m_tree(tree) {}
    std::function<void()> changed;

    QString path() const override { return m_path; }
    void setPath(const QString &path) override;

private:
    FakeTree &m_tree;
    QString m_path;
};

class FakeFileView : public FileView
{
public:
    explicit FakeFileView(FakeTree &tree) : m_tree(tree) {}
    QString selected;

    void setPath(const QString &path) override { m_path = path; }
    QString path() const override { return m_path; }
    void setPattern(const QString &pattern) override { m_pattern = pattern; }
    QString pattern() const override { return m_pattern; }
    int count() const override { return int(files().size()); }
    QString selectedName() const override { return selected; }
    QStringList files() const;

private:
    FakeTree &m_tree;
    QString m_path;
    QString m_pattern = QStringLiteral("*.unr");
};

// The main window's controls over a fake platform, the file view following the folder view.
struct FakeForm
{
    FakeForm();

    FakePlatform platform;
    FakeWindow Form1{platform.log};
    FakeCaption Label1, Label2, Label3;
    FakeFolderView Dir1{platform.tree};
    FakeFileView File1{platform.tree};
    FakeListBox List1;

    MapWindow window();
};
