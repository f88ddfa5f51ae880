/*
 * Tests the Qt side of the platform against real widgets and a real temporary file tree. Covered
 * are the folder and file list views over a FileSystem, the list box, QtPlatform's message and
 * input boxes, screen metrics in twips, the event pump with its PaintPacer, caption pacing during
 * a search, and the application pointer. Before each test, init builds a fresh tree, maps drive C
 * to it and maps D to a folder that does not exist. Tests with modal boxes register a
 * whenModalOpens callback before the call that blocks, and that callback closes the box.
 */
#include "platform/qt/captionlabel.h"
#include "platform/qt/filelistview.h"
#include "platform/files/filesystem.h"
#include "platform/qt/folderlistview.h"
#include "platform/qt/paintpacer.h"
#include "platform/qt/listboxwidget.h"
#include "modalhelper.h"
#include "platform/platformerror.h"
#include "platform/qt/qtplatform.h"
#include "testtree.h"
#include "platform/twips.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// These enums are used as QTest data columns, which requires metatype declarations.
Q_DECLARE_METATYPE(MessageStyle)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(PlatformError::Kind)
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestPlatformViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderViewShowsRootAncestorsAndSubfolders();
    void folderViewChangeRunsBeforeSetterReturns();
    void folderViewRefusesMissingFolder_data();
    void folderViewRefusesMissingFolder();
    void folderViewOpensActivatedFolder();
    void folderViewOpensTheFolderOfAnyName();
    void fileViewListsAtOnce_data();
    void fileViewListsAtOnce();
    void fileViewSelectionAndDoubleClick();
    void fileViewOfUnlistableFolderIsEmpty();
    void listBoxKeepsOrderAndMoves();
    void messageBoxStyles_data();
    void messageBoxStyles();
    void messageBoxBreaksLinesAtCarriageReturns();
    void longTextsWrapInsideTheScreen_data();
    void longTextsWrapInsideTheScreen();
    void askText_data();
    void askText();
    void screenMetricsInTwips();
    void pumpHandlesEveryEventButPacesPainting();
    void pumpRunsAtMostEveryMillisecond();
    void captionsArePacedDuringASearch();
    void pointerForTheWholeApplication();

private:
    // This temporary tree is rebuilt for every test and removed in cleanup.
    std::unique_ptr<TestTree> m_tree;
    // This is built on drive letters that point into m_tree, so it must be destroyed first.
    std::unique_ptr<FileSystem> m_fileSystem;
};

void TestPlatformViews::init()
{
    m_tree = std::make_unique<TestTree>();
    // Mixed-case names check that sorting and matching ignore case, and notes.txt must never match
    // a map pattern.
    for (const char *map : {"DM-Deck.unr", "dm-arena.unr", "DK-Gloom.unr", "Entry.UNR", "notes.txt"})
        m_tree->file(QStringLiteral("Unreal/Maps/") + QLatin1String(map));
    m_tree->folder("Unreal/Maps/zeta");
    m_tree->folder("Unreal/Maps/Alpha");
    // The folder view test expects this dot folder to be left out of the rows.
    m_tree->folder("Unreal/Maps/.cache");
    m_tree->folder("Unreal/System");
    DriveTable drives;
    drives.setDrive(u'C', m_tree->path());
    // Mapped to a missing folder, drive D is expected to read as not ready rather than missing.
    drives.setDrive(u'D', m_tree->path("missing"));
    m_fileSystem = std::make_unique<FileSystem>(drives);
}

void TestPlatformViews::cleanup()
{
    m_fileSystem.reset();
    m_tree.reset();
}

// Gathers each row's text in order so whole listings can be compared.
static QStringList rows(const FolderListView &view)
{
    QStringList texts;
    for (int i = 0; i < view.rowCount(); ++i)
        texts.append(view.rowText(i));
    return texts;
}

void TestPlatformViews::folderViewShowsRootAncestorsAndSubfolders()
{
    FolderListView view(*m_fileSystem);
    view.setPath(QStringLiteral("c:\\unreal\\maps"));
    QCOMPARE(view.path(), QStringLiteral("c:\\unreal\\maps"));
    // The rows are the root, each ancestor indented two more spaces per level, then the subfolders
    // sorted ignoring case. The path itself keeps the case it was typed in, while the rows show
    // the case on disk.
    QCOMPARE(rows(view), (QStringList{"c:\\", "  Unreal", "    Maps", "      Alpha", "      zeta"}));
    // The current row is the requested folder itself, Maps.
    QCOMPARE(view.currentRow(), 2);
}

void TestPlatformViews::folderViewChangeRunsBeforeSetterReturns()
{
    FolderListView view(*m_fileSystem);
    QStringList seen;
    // pathChanged must be emitted inside setPath, before it returns.
    connect(&view, &FolderListView::pathChanged, this, [&] { seen.append(view.path()); });
    view.setPath(QStringLiteral("C:\\Unreal\\Maps"));
    QCOMPARE(seen, QStringList{"C:\\Unreal\\Maps"});
    view.setPath(QStringLiteral("C:\\Unreal\\Maps\\"));
    QCOMPARE(seen.size(), 1); // the same folder is no change
    // Forward slashes are normalised to backslashes in the stored path.
    view.setPath(QStringLiteral("C:/Unreal/System"));
    QCOMPARE(seen.last(), QStringLiteral("C:\\Unreal\\System"));
}

void TestPlatformViews::folderViewRefusesMissingFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<PlatformError::Kind>("kind");
    using Kind = PlatformError::Kind;
    QTest::newRow("missing folder") << "C:\\Unreal\\Music" << Kind::Missing;
    QTest::newRow("a file") << "C:\\Unreal\\Maps\\Entry.UNR" << Kind::Missing;
    QTest::newRow("missing drive") << "Q:\\" << Kind::Missing;
    QTest::newRow("drive not ready") << "D:\\" << Kind::NotReady;
    // Text that is not a drive path, or is blank, is reported as Malformed rather than Missing.
    QTest::newRow("not a path") << "hello" << Kind::Malformed;
    QTest::newRow("blanks") << "   " << Kind::Malformed;
}

void TestPlatformViews::folderViewRefusesMissingFolder()
{
    QFETCH(QString, path);
    QFETCH(PlatformError::Kind, kind);
    FolderListView view(*m_fileSystem);
    view.setPath(QStringLiteral("C:\\Unreal"));
    const QStringList before = rows(view);
    QSignalSpy changes(&view, &FolderListView::pathChanged);
    // A refused path throws PlatformError and must leave the path, the rows and the signal count
    // as they were.
    try {
        view.setPath(path);
        QFAIL("the folder view took the path");
    } catch (const PlatformError &error) {
        QCOMPARE(error.kind(), kind);
    }
    QCOMPARE(view.path(), QStringLiteral("C:\\Unreal"));
    QCOMPARE(rows(view), before);
    QCOMPARE(changes.count(), 0);
}

void TestPlatformViews::folderViewOpensActivatedFolder()
{
    FolderListView view(*m_fileSystem);
    view.setPath(QStringLiteral("C:\\Unreal"));
    QSignalSpy changes(&view, &FolderListView::pathChanged);
    // Rows run root, Unreal, then Maps and System sorted, so the last row is System. Row 0 goes
    // back to the root.
    emit view.activated(view.model()->index(view.rowCount() - 1, 0)); // "System"
    QCOMPARE(view.path(), QStringLiteral("C:\\Unreal\\System"));
    emit view.activated(view.model()->index(0, 0));
    QCOMPARE(view.path(), QStringLiteral("C:\\"));
    QCOMPARE(changes.count(), 2);
}

// "a\b" on disk is one folder, not "b" inside "a"; the folder picked is the folder read.
void TestPlatformViews::folderViewOpensTheFolderOfAnyName()
{
    // Writing this file creates a real nested a/b. The loop then adds a folder literally named
    // "a\b" and one with a one-byte raw name, both through POSIX calls on the encoded path.
    m_tree->file("Odd/a/b/wrong.unr");
    const QByteArray odd = QFile::encodeName(m_tree->path("Odd"));
    for (const QByteArray &name : {QByteArray("a\\b"), QByteArray("\xff")}) {
        QCOMPARE(::mkdir(QByteArray(odd + '/' + name).constData(), 0755), 0);
        QCOMPARE(::close(::open(QByteArray(odd + '/' + name + "/right.unr").constData(), O_WRONLY | O_CREAT, 0644)), 0);
    }
    FolderListView folders(*m_fileSystem);
    FileListView files(*m_fileSystem);
    connect(&folders, &FolderListView::pathChanged, this, [&] { files.setPath(folders.path()); });
    folders.setPath(QStringLiteral("C:\\Odd"));
    // The rows are the root, Odd and three children: a, "a\b" and the raw name.
    QCOMPARE(folders.rowCount(), 5); // C:\, Odd, and three folders
    for (int row = 2; row < 5; ++row) {
        // The path is reset each time because openRow moves into the child.
        folders.setPath(QStringLiteral("C:\\Odd"));
        const QString name = folders.rowText(row).trimmed();
        folders.openRow(row);
        QCOMPARE(folders.path(), QStringLiteral("C:\\Odd\\") + name);
        // This folder holds only the nested b and no map.
        if (name == u"a")
            continue; // the folder that holds "b"
        QCOMPARE(files.count(), 1);
        QCOMPARE(files.model()->index(0, 0).data().toString(), QStringLiteral("right.unr"));
    }
    // rm clears the raw-named folders so later tests start from a plain tree.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_tree->path("Odd")}), 0);
}

void TestPlatformViews::fileViewListsAtOnce_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");

    // Ignoring case, DK sorts before dm-arena, then DM-Deck, then Entry.UNR, which matches *.unr
    // despite its capitals.
    QTest::newRow("all levels, sorted ignoring case")
        << "*.unr" << QStringList{"DK-Gloom.unr", "dm-arena.unr", "DM-Deck.unr", "Entry.UNR"};
    QTest::newRow("death match, capitals too") << "dm*.unr" << QStringList{"dm-arena.unr", "DM-Deck.unr"};
    QTest::newRow("nothing") << "real*.unr" << QStringList();
}

void TestPlatformViews::fileViewListsAtOnce()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    FileListView view(*m_fileSystem);
    // The pattern is *.unr before any setPattern call.
    QCOMPARE(view.pattern(), QStringLiteral("*.unr"));
    view.setPath(QStringLiteral("C:\\Unreal\\Maps"));
    view.setPattern(pattern);
    // The count is right with no wait, because the view lists synchronously.
    QCOMPARE(view.count(), names.size());
    QStringList shown;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        shown.append(view.model()->index(row, 0).data().toString());
    QCOMPARE(shown, names);
}

void TestPlatformViews::fileViewSelectionAndDoubleClick()
{
    FileListView view(*m_fileSystem);
    view.resize(200, 200);
    view.setPath(QStringLiteral("C:\\Unreal\\Maps"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.selectedName(), QString());
    QSignalSpy doubleClicks(&view, &FileListView::fileDoubleClicked);
    // Row 1 is dm-arena.unr in the sorted listing.
    const QRect second = view.visualRect(view.model()->index(1, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(view.selectedName(), QStringLiteral("dm-arena.unr"));
}

void TestPlatformViews::fileViewOfUnlistableFolderIsEmpty()
{
    FileListView view(*m_fileSystem);
    view.setPath(QStringLiteral("C:\\Unreal\\Maps"));
    QVERIFY(view.count() > 0);
    // A missing drive, a not-ready drive, a missing folder or a malformed path each empty the view
    // instead of throwing.
    for (const QString &path : QStringList{"D:\\Maps", "Q:\\", "C:\\Nowhere", "not a path"}) {
        view.setPath(path);
        QCOMPARE(view.count(), 0);
    }
}

void TestPlatformViews::listBoxKeepsOrderAndMoves()
{
    QWidget window;
    auto *list = new ListBoxWidget(&window);
    // The y is set through Twips::toPixels, and setTop later moves the list in twips.
    list->setGeometry(32, Twips::toPixels(10000), 265, 74);
    for (const char *item : {"c:\\b.unr", "c:\\a.unr", "c:\\c.unr"})
        list->addItem(QLatin1String(item));
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0), QStringLiteral("c:\\b.unr"));
    QCOMPARE(list->item(2), QStringLiteral("c:\\c.unr"));
    // An index past the end gives an empty string, not a failure.
    QCOMPARE(list->item(3), QString());
    // Items reach the model only a moment after addItem, in the order added.
    QTRY_COMPARE(list->model()->rowCount(), 3); // shown a moment later, in order
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("c:\\b.unr"));
    list->setTop(3240);
    // At 15 twips per pixel, 3240 twips is 216 pixels, while x stays where it was.
    QCOMPARE(list->y(), 216);
    QCOMPARE(list->x(), 32);
}

void TestPlatformViews::messageBoxStyles_data()
{
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("buttons");

    QTest::newRow("OK, Enter") << MessageStyle::Ok << int(Qt::Key_Return) << Answer::Ok << 1;
    QTest::newRow("Yes/No, Enter is Yes") << MessageStyle::YesNo << int(Qt::Key_Return) << Answer::Yes << 2;
    QTest::newRow("Yes/No, Escape is No") << MessageStyle::YesNo << int(Qt::Key_Escape) << Answer::No << 2;
    QTest::newRow("No as default, Enter is No") << MessageStyle::YesNoDefaultNo << int(Qt::Key_Return) << Answer::No << 2;
    QTest::newRow("No as default, Y is Yes") << MessageStyle::YesNoDefaultNo << int(Qt::Key_Y) << Answer::Yes << 2;
}

void TestPlatformViews::messageBoxStyles()
{
    QFETCH(MessageStyle, style);
    QFETCH(int, key);
    QFETCH(Answer, answer);
    QFETCH(int, buttons);
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    QString title;
    int buttonCount = 0;
    QMessageBox::Icon icon = QMessageBox::Warning;
    whenModalOpens([&](QWidget *box) {
        title = box->windowTitle();
        buttonCount = int(box->findChildren<QPushButton *>().size());
        icon = static_cast<QMessageBox *>(box)->icon();
        // Y clicks the Yes button directly instead of sending a key.
        if (key == Qt::Key_Y)
            static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key(key));
    });
    QCOMPARE(platform.showMessage(QStringLiteral("Question?"), style, QStringLiteral("A Title")), answer);
    QCOMPARE(title, QStringLiteral("A Title"));
    QCOMPARE(buttonCount, buttons);
    // Boxes carry no icon, whatever the style.
    QCOMPARE(icon, QMessageBox::NoIcon);
}

void TestPlatformViews::messageBoxBreaksLinesAtCarriageReturns()
{
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    QString text;
    whenModalOpens([&](QWidget *box) {
        text = static_cast<QMessageBox *>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Each carriage return becomes a line feed, including consecutive ones and a trailing one.
    platform.showMessage(QStringLiteral("one\rtwo\r\rthree\r"), MessageStyle::Ok, QStringLiteral("t"));
    QCOMPARE(text, QStringLiteral("one\ntwo\n\nthree\n"));
}

void TestPlatformViews::longTextsWrapInsideTheScreen_data()
{
    QTest::addColumn<QString>("prompt");

    // Segments are numbered by the current length so that none repeat, and building stops at 5000
    // characters or more.
    QString deep = QStringLiteral("C:");
    while (deep.size() < 5000)
        deep += QStringLiteral("\\Folder%1").arg(deep.size());
    QTest::newRow("deep path") << QStringLiteral("The folder \"%1\" could not be opened.").arg(deep);
    // A single 5000-character name gives the box no natural place to break.
    QTest::newRow("one long name") << QStringLiteral("The folder \"C:\\%1\" could not be opened.").arg(QString(5000, u'x'));
}

void TestPlatformViews::longTextsWrapInsideTheScreen()
{
    QFETCH(QString, prompt);
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    QRect box;
    QRect screen;
    QString shown;
    whenModalOpens([&](QWidget *open) {
        box = open->frameGeometry();
        screen = open->screen()->availableGeometry();
        shown = static_cast<QMessageBox *>(open)->text();
        QTest::keyClick(open, Qt::Key_Return);
    });
    platform.showMessage(prompt, MessageStyle::Ok, QStringLiteral("t"));
    QVERIFY2(box.width() <= screen.width(), qPrintable(QStringLiteral("%1 px on %2").arg(box.width()).arg(screen.width())));
    // The box may insert zero-width spaces as break points. Removing them must give the prompt
    // back unchanged.
    QCOMPARE(shown.remove(QChar(0x200B)), prompt); // nothing to see but the text
}

void TestPlatformViews::askText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("answer");

    QTest::newRow("OK with text") << "d" << true << "d";
    QTest::newRow("OK with blanks") << "  " << true << "  ";
    QTest::newRow("OK empty") << "" << true << "";
    QTest::newRow("cancel") << "d" << false << "";
}

void TestPlatformViews::askText()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, answer);
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    QString prefilled = QStringLiteral("unset");
    whenModalOpens([&](QWidget *box) {
        auto *dialog = static_cast<QInputDialog *>(box);
        prefilled = dialog->textValue();
        dialog->setTextValue(typed);
        // Accepting returns the typed text as is, blanks or empty included, while rejecting
        // returns an empty string. The field starts empty.
        accept ? dialog->accept() : dialog->reject();
    });
    QCOMPARE(platform.askText(QStringLiteral("Which drive?"), QStringLiteral("Locate")), answer);
    QCOMPARE(prefilled, QString());
}

void TestPlatformViews::screenMetricsInTwips()
{
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    const ScreenMetrics metrics = platform.screen();
    const QSize pixels = QGuiApplication::primaryScreen()->size();
    // Both sizes are the primary screen's pixels times 15.
    QCOMPARE(metrics.twipsPerPixelX, 15.0);
    QCOMPARE(metrics.widthTwips, pixels.width() * 15.0);
    QCOMPARE(metrics.heightTwips, pixels.height() * 15.0);
}

namespace {

// Records the text at each paint and calls an optional hook before painting normally.
class PaintCounter : public QLabel
{
public:
    QString painted;
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted = text();
        if (onPaint)
            onPaint();
        QLabel::paintEvent(event);
    }
};

// Counts only QEvent::User events and passes every other event to QObject.
class EventCounter : public QObject
{
public:
    int events = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++events;
        return true;
    }
};

} // namespace

// A pump every 10 ms of the pacer's own clock, each after a new text: every other event is
// handled in the very pump that follows it, and the label is painted at the paced moments,
// every 50 ms, whatever the machine's speed.
void TestPlatformViews::pumpHandlesEveryEventButPacesPainting()
{
    qint64 now = 0;
    // The pacer reads its time from now, in nanoseconds: the loop steps 10'000'000 per pump, which
    // is 10 ms, and paints are logged divided by 1'000'000.
    PaintPacer pacer(50, [&now] { return now; });
    PaintCounter label;
    label.resize(200, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // The first paint is flushed before the hook is set, so only paced paints are recorded.
    QCoreApplication::processEvents();
    QList<qint64> paintedAt;
    label.onPaint = [&] { paintedAt << now / 1'000'000; };
    EventCounter receiver;

    int pumps = 0;
    // That makes 31 pumps, from 0 to 300 ms.
    for (now = 0; now <= 300'000'000; now += 10'000'000) {
        label.setText(QString::number(++pumps));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        pacer.pump();
        QCOMPARE(receiver.events, pumps);
    }
    // Of the 31 pumps, only the 7 at multiples of 50 ms paint.
    QCOMPARE(paintedAt, (QList<qint64>{0, 50, 100, 150, 200, 250, 300}));
    QTRY_COMPARE(label.painted, QString::number(pumps)); // the last text is painted in the end
}

void TestPlatformViews::pumpRunsAtMostEveryMillisecond()
{
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    EventCounter receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QElapsedTimer sinceRun;
    sinceRun.start();
    platform.pumpEvents();
    QCOMPARE(receiver.events, 1);

    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    platform.pumpEvents();
    // A second pump within 0.9 ms returns without running the posted event. This is checked only
    // when the timing really was that short.
    if (sinceRun.nsecsElapsed() < 900'000)
        QCOMPARE(receiver.events, 1); // returned at once
    // Pumping on past 2 ms must run the held event.
    while (!sinceRun.hasExpired(2))
        platform.pumpEvents();
    QCOMPARE(receiver.events, 2); // and ran it all the same, soon after
}

// A search sets its captions for every map and folder. Each one shown costs a layout, a
// repaint and, with a screen reader listening, a message to it.
void TestPlatformViews::captionsArePacedDuringASearch()
{
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    QWidget window;
    auto *caption = new CaptionLabel(QStringLiteral("Files Found: 0"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList shown;
    auto recordShown = [&] {
        if (shown.isEmpty() || shown.last() != caption->QLabel::text())
            shown << caption->QLabel::text();
    };

    // Outside a search, setText shows the text at once.
    caption->setText(QStringLiteral("before"));
    QCOMPARE(caption->QLabel::text(), QStringLiteral("before")); // not paced outside a search

    platform.searchBegins(QStringLiteral("*."));
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 300) {
        const QString text = QStringLiteral("Files Found: ") + QString::number(++changes);
        caption->setText(text);
        // text() returns the newest text even while the shown QLabel text lags behind.
        QCOMPARE(caption->text(), text); // readable at once
        platform.pumpEvents();
        recordShown();
    }
    QVERIFY2(changes > 50, "too few changes to tell");
    // At most one text may be shown per pacing interval over the 300 ms, with two to spare.
    QVERIFY2(shown.size() <= 300 / CaptionLabel::pacingIntervalMs + 2, qPrintable(shown.join(u',')));
    // The last text is shown by the pacing timer, without further changes.
    QTRY_COMPARE(caption->QLabel::text(), caption->text()); // the last one by the timer

    // A search started meanwhile ends first; pacing lasts until the outer one ends.
    platform.searchBegins(QStringLiteral("*."));
    caption->setText(QStringLiteral("inner"));
    caption->setText(QStringLiteral("last")); // held: at most one of the two is shown at once
    // Shows whether the second change was held back.
    const bool held = caption->QLabel::text() != QStringLiteral("last");
    platform.searchEnds();
    if (held) // unless the machine stood still for the whole interval between the two
        QVERIFY(caption->QLabel::text() != QStringLiteral("last"));
    platform.searchEnds();
    // Only the outer searchEnds shows the held text, and after that, changes apply at once again.
    QCOMPARE(caption->QLabel::text(), QStringLiteral("last")); // shown as the search ends
    caption->setText(QStringLiteral("after"));
    QCOMPARE(caption->QLabel::text(), QStringLiteral("after"));
}

void TestPlatformViews::pointerForTheWholeApplication()
{
    QtPlatform platform(DriveTable::withoutPrefix(m_tree->path()));
    QVERIFY(!QApplication::overrideCursor());
    // Hourglass sets an application-wide wait cursor.
    platform.setPointer(Pointer::Hourglass);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform.setPointer(Pointer::Hourglass);
    // One Default clears the override, even after two Hourglass calls, so the calls do not stack.
    platform.setPointer(Pointer::Default);
    QVERIFY(!QApplication::overrideCursor()); // every window shows its own pointer again
    // Default with no override set leaves none.
    platform.setPointer(Pointer::Default);
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestPlatformViews)
#include "tst_platformviews.moc"
