#include "ui/downloadinstall.h"

#include "core/boxoverwindow.h"
#include "platform/downloads/mapinstaller.h"
#include "platform/qt/qtplatform.h"
#include "platform/views.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

DownloadInstall::DownloadInstall(QtPlatform &platform, WindowOps &window, FileView &mapList)
    : m_platform(platform)
    , m_window(window)
    , m_mapList(mapList)
{
}

QList<HostPath> DownloadInstall::filesOf(const QMimeData &data)
{
    QList<HostPath> files;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            files.append(HostPath(QFile::encodeName(url.toLocalFile())));
    }
    return files;
}

void DownloadInstall::install(const QList<HostPath> &downloads)
{
    if (downloads.isEmpty())
        return;
    const InstallOutcome outcome = installDownloads(m_platform.installationToStart(), downloads);
    m_mapList.setPath(m_mapList.path());
    tellOverHiddenWindow(m_platform, m_window, outcome.lines.join(u'\r'), QStringLiteral("Install Maps"));
}
