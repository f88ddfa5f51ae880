#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class DownloadInstall;
class FileListView;
class MapLauncher;
class QtPlatform;
class WindowOps;

// The map list's own ways to start a map: a right click on a map opens a menu with "Play" (as a
// double click) and "Play with Options…", and "Remove…" for a map a recorded download placed;
// Ctrl+Return on the selected map opens the dialog too.
class MapListMenu : public QObject
{
    Q_OBJECT
public:
    MapListMenu(FileListView &list, MapLauncher &launcher, QtPlatform &platform, WindowOps &window, DownloadInstall &downloads,
                std::function<void()> findMap);

    // The dialog for the selected map, over the hidden main window; "Play" starts the match
    // and keeps its choices for the installation.
    void playWithOptions();
    // The same for the map of that name, wherever it lies.
    void playWithOptionsOn(const QString &mapFile, const QByteArray &hostPath);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void play();
    void removeDownload();
    void findMap();
    bool selectedWasInstalled() const;
    void popUp(const QPoint &position);

    FileListView &m_list;
    MapLauncher &m_launcher;
    QtPlatform &m_platform;
    WindowOps &m_window;
    DownloadInstall &m_downloads;
    std::function<void()> m_findMap;
};
