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

// The local files of a drop, by the bytes of their names: the list's own addresses are read, since
// a name that is not UTF-8 (a folder named in Latin-1) would lose its bytes on the way through
// QUrl. A drop without such a list (from within Qt) is taken through its URLs.
QList<HostPath> DownloadInstall::filesOf(const QMimeData &data)
{
    QList<HostPath> files;
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    if (!list.isEmpty()) {
        for (const QByteArray &line : list.split('\n')) {
            const QByteArray address = line.trimmed();
            if (address.startsWith('#'))
                continue;
            if (const std::optional<HostPath> file = HostPath::fromFileAddress(address))
                files.append(*file);
        }
        return files;
    }
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            files.append(HostPath(QFile::encodeName(url.toLocalFile())));
    }
    return files;
}

namespace {

// A box taller than the screen would hide its button: a mod of hundreds of files is told in
// part, and the command line tells all of it.
constexpr qsizetype mostLinesShown = 30;

QString boxText(const QStringList &lines)
{
    if (lines.size() <= mostLinesShown)
        return lines.join(u'\r');
    return lines.first(mostLinesShown - 1).join(u'\r')
        + QStringLiteral("\r… and %1 more (tarnwick --install tells each)").arg(lines.size() - mostLinesShown + 1);
}

} // namespace

void DownloadInstall::install(const QList<HostPath> &downloads)
{
    if (downloads.isEmpty())
        return;
    m_platform.setPointer(Pointer::Hourglass);
    const InstallOutcome outcome = installDownloads(m_platform.installationToStart(), downloads);
    m_mapList.setPath(m_mapList.path());
    m_platform.setPointer(Pointer::Default);
    tellOverHiddenWindow(m_platform, m_window, boxText(outcome.lines), QStringLiteral("Install Maps"));
}
