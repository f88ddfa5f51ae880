#pragma once

#include "platform/downloads/installplaces.h"
#include "platform/files/descriptor.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>

// What an install did with one file of a download, or with the download as a whole.
struct InstallEntry
{
    enum class Kind {
        Installed,  // put in place at `destination`
        Skipped,    // `entry` was not installed, for `reason`
        Empty,      // the download `entry` holds no file
        Unrecorded, // installed, but not in the record, for `reason`
    };
    Kind kind;
    QString entry;          // the file's path in the download, or the download's name
    QByteArray destination; // below the game folder
    QString reason;

    // As the box and the command line tell it: "installed RELATIVE/PATH", "skipped NAME:
    // REASON", "nothing to install in NAME".
    QString line() const;
    friend bool operator==(const InstallEntry &, const InstallEntry &) = default;
};

struct InstallOutcome
{
    QList<InstallEntry> entries;
    // Every file of the game's in the download is in the installation now: installed, or
    // there already with the same bytes.
    bool complete = true;

    QStringList lines() const;
};

// What an install tells as it goes, and how it is asked to stop; used from the installing
// thread. A cancel takes back all of the download, as a failure does.
struct InstallWatch
{
    // The download, the file being written, and the download's bytes read of its whole.
    std::function<void(const QString &download, const QString &file, qint64 read, qint64 whole)> progress;
    // Told once when another install into the same game folder runs, and this one waits for it.
    std::function<void()> waiting;
    // How long to wait for such an install: as long as it takes where negative.
    std::chrono::milliseconds patience{-1};
    std::atomic<bool> cancelled{false};
};

// Installs downloads into one installation, each whole or not at all. Every file is unpacked
// beside its destination under a temporary name, checked, and only then renamed into place,
// never over a file: a file of the same name (in any letter case) with the same bytes is left
// alone, one with other bytes is never replaced. Whatever fails, the installation is left as
// it was, without a temporary file behind.
class MapInstaller
{
public:
    // Beyond this, or beyond `largestRatio` times its own size, a download is refused: no map
    // pack comes near, and an archive that claims it would fill the disk.
    static constexpr qint64 largestUnpacked = qint64(4) * 1024 * 1024 * 1024;
    static constexpr qint64 largestRatio = 200;

    explicit MapInstaller(InstallPlaces places) : m_places(std::move(places)) {}

    InstallOutcome install(const HostPath &download, InstallWatch *watch = nullptr);

private:
    InstallPlaces m_places;
};

// Installs each download into the game, one after another, holding the game folder's lock: an
// install into the same game folder running meanwhile is waited for. With no game, or one whose
// folders are not known, each download is skipped with the reason.
InstallOutcome installDownloads(const Installation *game, const QList<HostPath> &downloads, InstallWatch *watch = nullptr);

// Takes back what installs cut short left, then takes the game folder's lock for an install or a
// removal, waiting for one under way as the watch says: nothing when it gave up, an empty
// descriptor where no lock can be had, and the work goes on.
std::optional<Descriptor> takeGameFolder(const HostPath &gameFolder, InstallWatch *watch);
// Why takeGameFolder() gave up.
QString whyNotTaken(const InstallWatch *watch);
