#pragma once

#include "ui/findmapwindow.h"

#include <functional>

class FileListView;
class FolderView;
class MapLauncher;
class QtPlatform;
class WindowOps;
class HostPath;

// "Find Map" from the main window (Ctrl+F, and the map list's menu): opens over the hidden
// main window on the maps of the installation the window shows, remembers the window's size,
// place and sort, and does what was chosen once it has closed.
class FindMap
{
public:
    using PlayWithOptions = std::function<void(const QString &fileName, const QByteArray &hostPath)>;

    FindMap(QtPlatform &platform, WindowOps &window, FolderView &folders, FileListView &maps, MapLauncher &launcher,
            PlayWithOptions playWithOptions);

    void open();

    // Each map of the folders once, by its file name, with what the player's record keeps of
    // it.
    static QList<FoundMap> mapsIn(const QList<HostPath> &folders, const HostPath &gameFolder);

private:
    void showInList(const FoundMap &map);

    QtPlatform &m_platform;
    WindowOps &m_window;
    FolderView &m_folders;
    FileListView &m_maps;
    MapLauncher &m_launcher;
    PlayWithOptions m_playWithOptions;
};
