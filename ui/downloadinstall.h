#pragma once

#include "platform/downloads/mapinstaller.h"
#include "platform/files/hostpath.h"

#include <QList>

class QDropEvent;
class QMimeData;
class QtPlatform;
class WindowOps;
class FileView;

// Downloads installed from the window: dropped on it, or named when the program starts. They
// go into the installation whose folder the window shows, else the one it opened on, on a
// helper thread while a box "Installing NAME" shows how far it has come and can cancel it; a
// box titled "Install Maps" then tells what went where and what did not, and the map list
// shows the new maps.
class DownloadInstall
{
public:
    DownloadInstall(QtPlatform &platform, WindowOps &window, FileView &mapList);

    // The local files a drag carries; none for anything else.
    static QList<HostPath> filesOf(const QMimeData &data);
    void install(const QList<HostPath> &downloads);

private:
    InstallOutcome installOffTheWindowsThread(const QList<HostPath> &downloads);

    QtPlatform &m_platform;
    WindowOps &m_window;
    FileView &m_mapList;
};
