#pragma once

#include "platform/downloads/downloadremoval.h"
#include "platform/downloads/installrecord.h"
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
// shows the new maps. A download installed so can be removed again from the map list's menu.
class DownloadInstall
{
public:
    DownloadInstall(QtPlatform &platform, WindowOps &window, FileView &mapList);

    // The local files a drag carries; none for anything else.
    static QList<HostPath> filesOf(const QMimeData &data);
    void install(const QList<HostPath> &downloads);

    // The recorded download that put the file in place in the installation the window shows.
    std::optional<RecordedDownload> placerOf(const HostPath &file) const;
    // Asks, over the hidden window, whether to remove the download that placed the file, naming
    // it and its files; Yes removes it as the command line does, off the window's thread, and a
    // box tells what went and what stayed.
    void offerRemoval(const HostPath &file);

private:
    InstallOutcome installOffTheWindowsThread(const QList<HostPath> &downloads);
    RemovalOutcome removeOffTheWindowsThread(const QString &download);

    QtPlatform &m_platform;
    WindowOps &m_window;
    FileView &m_mapList;
};
