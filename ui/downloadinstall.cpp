#include "ui/downloadinstall.h"

#include "core/boxoverwindow.h"
#include "platform/downloads/mapinstaller.h"
#include "platform/files/datafolder.h"
#include "platform/qt/qtplatform.h"
#include "platform/views.h"
#include "ui/installprogress.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <system_error>
#include <thread>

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

const QString removalTitle = QStringLiteral("Remove Download");

// Runs the work on a helper thread while `turn` keeps the window's thread turning its event
// loop, until `context` hears on that thread that the work is done (`ended`). Where no thread
// can be started, the work runs here, under an hourglass.
void runBesideTheWindow(QtPlatform &platform, const std::function<void()> &work, const std::function<void()> &turn,
                        QObject &context, const std::function<void()> &ended)
{
    std::thread helper;
    try {
        helper = std::thread([&] {
            work();
            QMetaObject::invokeMethod(&context, ended, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        platform.setPointer(Pointer::Hourglass);
        work();
        platform.setPointer(Pointer::Default);
        return;
    }
    turn();
    helper.join();
}

QString removalQuestion(const RecordedDownload &download)
{
    QStringList files;
    for (const RecordedFile &file : download.files) {
        if (file.placed)
            files << QString::fromUtf8(file.relative);
    }
    return QStringLiteral("Remove %1, installed %2, and the files it placed?\r\r")
               .arg(download.name, QLocale().toString(download.time.toLocalTime(), QLocale::ShortFormat))
        + boxText(files)
        + QStringLiteral("\r\rA file changed since, or that another download has too, is kept.");
}

} // namespace

std::optional<RecordedDownload> DownloadInstall::placerOf(const HostPath &file) const
{
    const Installation *game = m_platform.installationToStart();
    return game ? InstallRecord(tarnwickDataFolder(), game->gameFolder).placerOf(file) : std::nullopt;
}

void DownloadInstall::offerRemoval(const HostPath &file)
{
    const std::optional<RecordedDownload> download = placerOf(file);
    if (!download)
        return;
    m_window.hide();
    if (m_platform.showMessage(removalQuestion(*download), MessageStyle::YesNoDefaultNo, removalTitle) == Answer::Yes) {
        const RemovalOutcome outcome = removeOffTheWindowsThread(download->name);
        m_mapList.setPath(m_mapList.path());
        m_platform.showMessage(boxText(outcome.lines()), MessageStyle::Ok, removalTitle);
    }
    m_window.show();
}

// A removal reads back every file it removes; the window's thread turns its loop meanwhile.
RemovalOutcome DownloadInstall::removeOffTheWindowsThread(const QString &download)
{
    const Installation *game = m_platform.installationToStart();
    RemovalOutcome outcome;
    QEventLoop waiting;
    runBesideTheWindow(m_platform, [&] { outcome = removeDownload(game, download); }, [&waiting] { waiting.exec(); },
                       waiting, [&waiting] { waiting.quit(); });
    return outcome;
}

void DownloadInstall::install(const QList<HostPath> &downloads)
{
    if (downloads.isEmpty())
        return;
    const InstallOutcome outcome = installOffTheWindowsThread(downloads);
    m_mapList.setPath(m_mapList.path());
    tellOverHiddenWindow(m_platform, m_window, boxText(outcome.lines()), QStringLiteral("Install Maps"));
}

// On a helper thread, while the window steps aside for the progress box: the window's own
// thread only keeps the box alive. Where no thread can be started, here, under an hourglass.
InstallOutcome DownloadInstall::installOffTheWindowsThread(const QList<HostPath> &downloads)
{
    const Installation *game = m_platform.installationToStart();
    InstallProgress box;
    box.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    InstallWatch watch;
    QElapsedTimer sinceTold; // the box is told at most once a frame: thousands of files pass
    watch.progress = [&box, &sinceTold](const QString &download, const QString &file, qint64 read, qint64 whole) {
        if (sinceTold.isValid() && !sinceTold.hasExpired(16) && file.isEmpty())
            return;
        sinceTold.start();
        QMetaObject::invokeMethod(&box, [&box, download, file, read, whole] { box.tell(download, file, read, whole); },
                                  Qt::QueuedConnection);
    };
    watch.waiting = [&box] { QMetaObject::invokeMethod(&box, [&box] { box.tellWaiting(); }, Qt::QueuedConnection); };
    QObject::connect(&box, &InstallProgress::cancelAsked, &box, [&watch] { watch.cancelled = true; });
    InstallOutcome outcome;
    const auto showBox = [this, &box] {
        m_window.hide();
        box.exec();
    };
    runBesideTheWindow(m_platform, [&] { outcome = installDownloads(game, downloads, &watch); }, showBox, box,
                       [&box] { box.done(QDialog::Accepted); });
    return outcome;
}
