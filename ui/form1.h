#pragma once

#include "ui/dialogs.h"
#include "ui/form2.h"
#include "ui/indicators.h"
#include "core/mapfolder.h"
#include "core/maplauncher.h"
#include "core/mapwindow.h"
#include "core/startup.h"
#include "platform/files/hostpath.h"
#include "platform/views.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <stdexcept>

class CaptionLabel;
class DownloadInstall;
class FindMap;
class FileListView;
class FolderListView;
class FormShaper;
class ListBoxWidget;
class MapListMenu;
class QtPlatform;
class WindowDragger;

// The main window: a borderless, top-most panel cut to two rounded rectangles, built from
// the control table, with the handlers that tie its controls to map discovery and launching.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QtPlatform &platform);
    ~Form1() override;

    // The load event: shapes, raises and centres the window, then finds the maps. The
    // window may already show when it returns (a drive search shows it early).
    void load();

    QWidget *control(const QString & name) const;
    // The control of that name as the kind the table makes it; a mismatch between the table
    // and the code is a programming error and throws.
    template <typename Widget>
    Widget &controlAs(const QString &name) const
    {
        auto *widget = dynamic_cast<Widget *>(control(name));
        if (!widget)
            throw std::logic_error("control " + name.toStdString() + " is not of the expected kind");
        return *widget;
    }
    void setControlLeft(const QString & name, int twips);
    MapWindow mapWindow();
    // Created, unseen, the first time the menu is needed.
    Form2 &form2();
    // The map list's own menu: "Play" and "Play with Options…".
    MapListMenu &mapListMenu() { return *m_mapListMenu; }

    // The window as the program's logic sees it: hidden, shown again, closed for good.
    WindowOps &windowOps() { return m_windowOps; }
    // Installs the downloads as if they were dropped on the window.
    void installDownloads(const QList<HostPath> &downloads);
    // Another start's files: the window, or the box open over it, comes forward, and the files
    // are installed as if dropped once no box is open and no search runs.
    void takeHandedOver(const QList<HostPath> &downloads);
    // The window takes the focus each time it shows, however it is shown.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void installWhenFree(const QList<HostPath> &downloads);
    // Hides, shows and closes the window for the program's logic, through QWidget's own
    // methods, so that every way of showing it does the same.
    class Ops : public WindowOps
    {
    public:
        explicit Ops(Form1 &form) : m_form(form) {}
        void hide() override { m_form.hide(); }
        void show() override { m_form.show(); }
        void unload() override { m_form.close(); }

    private:
        Form1 &m_form;
    };

    void createControls();
    void watchRowsForTheMouse();
    void setTabOrder();
    void connectHandlers();
    void openMenuFromTheKeyboard();
    void runMenuCommand(MenuCommand command);
    void popUpOptionsMenu();

    QtPlatform &m_platform;
    Ops m_windowOps{*this};
    QHash<QString, QWidget *> m_controls;
    QPixmap m_background;

    CaptionLabel *m_label1 = nullptr;
    CaptionLabel *m_label2 = nullptr;
    CaptionLabel *m_label3 = nullptr;
    FolderListView *m_dir1 = nullptr;
    FileListView *m_file1 = nullptr;
    ListBoxWidget *m_list1 = nullptr;
    FormShaper *m_formShaper1 = nullptr;
    WindowDragger *m_dragger = nullptr;

    // Made once the controls they work on exist.
    std::unique_ptr<StartUp> m_startUp;
    std::unique_ptr<MapFolder> m_mapFolder;
    std::unique_ptr<MapLauncher> m_launcher;
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<DownloadInstall> m_downloads;
    std::unique_ptr<FindMap> m_findMap;
    MapListMenu *m_mapListMenu = nullptr;
    Indicators m_indicators;
    std::unique_ptr<Form2> m_form2;
};
