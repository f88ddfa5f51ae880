/*
 * Maps drive letters to host folders as raw HostPath bytes. Directory entries are read with
 * readdir and links with readlink, so names that are not valid text survive. The table comes from
 * WINEPREFIX, else the given prefix, else ~/.wine, and falls back to C: as home and Z: as the
 * root. windowsPathOf runs the mapping backwards, choosing the longest drive root that holds the
 * folder.
 */
#include "platform/files/drivetable.h"

#include "platform/files/hostnames.h"
#include "platform/files/hostpath.h"
#include "platform/platformerror.h"

#include <QDir>
#include <memory>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

int DriveTable::slot(QChar letter)
{
    const char16_t upper = letter.toUpper().unicode();
    return (upper >= u'A' && upper <= u'Z') ? upper - u'A' : -1;
}

namespace {

// The home folder as the host names it, whatever its bytes.
HostPath hostHome()
{
    // HOME is taken as raw bytes; only when it is unset or empty does Qt's text home path stand
    // in.
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? HostPath::fromText(QDir::homePath()) : HostPath(home);
}

HostPath absolute(const HostPath &path)
{
    if (path.isAbsolute())
        return path.resolved();
    // A relative path is joined to the current folder; if getcwd fails, it is only resolved as it
    // stands.
    QByteArray here(PATH_MAX, Qt::Uninitialized);
    return ::getcwd(here.data(), size_t(here.size())) ? (HostPath(QByteArray(here.constData())) / path.bytes()).resolved()
                                                      : path.resolved();
}

// Where a dosdevices entry leads: a link's target (relative to the dosdevices folder when it
// is written so), or the entry itself.
HostPath driveRootOf(const HostPath &devices, const char *entry)
{
    const HostPath path = devices / entry;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    // readlink fails on an entry that is not a link, and that entry is then the root. It returns a
    // byte count without a terminating NUL, hence the truncate. A relative target such as
    // "../drive_c" is read from dosdevices and cleans to prefix/drive_c.
    const ssize_t length = ::readlink(path.c_str(), target.data(), size_t(target.size()));
    if (length < 0)
        return path;
    target.truncate(length);
    return (target.startsWith('/') ? HostPath(target) : devices / target).cleaned();
}

} // namespace

DriveTable DriveTable::fromEnvironment(const HostPath &prefixHoldingTheGame)
{
    const QByteArray chosen = qgetenv("WINEPREFIX");
    HostPath prefix = prefixHoldingTheGame.isEmpty() ? hostHome() / ".wine" : prefixHoldingTheGame;
    // WINEPREFIX overrides the prefix holding the game; with neither, ~/.wine is used.
    if (!chosen.isEmpty())
        prefix = HostPath(chosen);
    if (auto table = fromWinePrefix(prefix))
        return *table;
    return withoutPrefix(hostHome());
}

std::optional<DriveTable> DriveTable::fromWinePrefix(const HostPath &prefix)
{
    const HostPath devices = absolute(prefix) / "dosdevices";
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(devices.c_str()), ::closedir);
    if (!folder)
        return std::nullopt;

    DriveTable table;
    table.m_prefix = absolute(prefix);
    while (const dirent *entry = ::readdir(folder.get())) {
        const char *name = entry->d_name;
        const QChar letter = QLatin1Char(name[0]);
        // Only two-character names of a letter and a colon are drives.
        if (std::strlen(name) != 2 || name[1] != ':' || slot(letter) < 0)
            continue; // "c::" and the like are raw devices, not drives
        table.setDrive(letter, driveRootOf(devices, name));
    }
    return table;
}

DriveTable DriveTable::withoutPrefix(const HostPath &home)
{
    DriveTable table;
    table.setDrive(u'C', home);
    table.setDrive(u'Z', HostPath(QByteArray("/")));
    return table;
}

void DriveTable::setDrive(QChar letter, const HostPath &hostRoot)
{
    const int index = slot(letter);
    if (index >= 0)
        m_roots[index] = hostRoot;
}

bool DriveTable::hasDrive(QChar letter) const
{
    const int index = slot(letter);
    return index >= 0 && !m_roots[index].isEmpty();
}

HostPath DriveTable::recordedRoot(QChar letter) const
{
    const int index = slot(letter);
    return index >= 0 ? m_roots[index] : HostPath();
}

HostPath DriveTable::readyRoot(QChar letter) const
{
    if (!hasDrive(letter))
        throw PlatformError(PlatformError::Kind::Missing, QStringLiteral("Drive %1: does not exist").arg(letter.toUpper()));
    const HostPath root = recordedRoot(letter);
    if (!root.isFolder())
        throw PlatformError(PlatformError::Kind::NotReady, QStringLiteral("Drive %1: is not ready").arg(letter.toUpper()));
    return root;
}

QString DriveTable::windowsPathOf(const HostPath &hostFolder) const
{
    const QByteArray folder = hostFolder.cleaned().bytes();
    int best = -1;
    QByteArray bestRoot;
    for (int index = 0; index < 26; ++index) {
        if (m_roots[index].isEmpty())
            continue;
        const QByteArray root = m_roots[index].cleaned().bytes();
        // The slash is required so that a root /home/a does not hold /home/ab. The longest root
        // wins: with C: at /home/u and Z: at /, /home/u/Games gives C:\Games. Two letters with the
        // same root give the earlier letter.
        const bool holds = folder == root || root == "/" || folder.startsWith(QByteArray(root + '/'));
        if (holds && (best < 0 || root.size() > bestRoot.size())) {
            best = index;
            bestRoot = root;
        }
    }
    if (best < 0)
        return {};
    // A folder equal to its root leaves nothing below it, giving "C:\"; for the "/" root only the
    // leading slash is dropped, so "/" gives "Z:\".
    const QByteArray below = bestRoot == "/" ? folder.mid(1) : folder.mid(bestRoot.size() + 1);
    return QChar(u'A' + best) + QStringLiteral(":\\") + HostNames::toText(below).replace(u'/', u'\\');
}
