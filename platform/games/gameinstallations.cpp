/*
 * Tells which installation holds a path by comparing the path's real form with every known game
 * folder, longest first, so a game folder inside another wins over the one around it. A path
 * outside every installation found is tried by layout, from its folder up to three levels above,
 * through laidOutAt, which keeps both the folders it learns and those that are no game in a
 * Learned record that every copy shares under one mutex. The start-up installation is chosen once,
 * when the object is made, and kept as an index into the installations found.
 */
#include "platform/games/gameinstallations.h"

#include "platform/files/drivetable.h"

#include <algorithm>

namespace {

// How far above a map's folder a game folder is looked for: Maps\UPak\Extra is three.
constexpr int levelsAbove = 3;

// A folder holds itself and what lies below it; the added slash keeps "/games/Unreal" from holding
// "/games/Unreal2".
bool holds(const HostPath &folder, const HostPath &path)
{
    return path == folder || path.bytes().startsWith(QByteArray(folder.bytes() + '/'));
}

// Longest first, so holding() meets the innermost game folder before any folder that contains it;
// the stable sort keeps folders of equal length in the order they were added.
void sortLongestFirst(auto &folders)
{
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto &a, const auto &b) { return a.realFolder.bytes().size() > b.realFolder.bytes().size(); });
}

// The installation the program opens on at start-up: the first whose maps folder the drives
// reach, those in the drives' own prefix first; none when the drives reach none.
const Installation *startUpInstallationOf(const QList<Installation> &installations, const DriveTable &drives)
{
    // Pointers into the list, so that withDrives can turn the one chosen back into an index by
    // subtracting the list's start.
    QList<const Installation *> ordered;
    for (const Installation &game : installations)
        ordered.append(&game);
    // Those in the drives' own prefix move to the front; each side keeps the finder's order.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [&drives](const Installation *game) { return game->prefix == drives.winePrefix(); });
    for (const Installation *game : ordered) {
        // An empty Windows path means no drive reaches the maps folder.
        if (!drives.windowsPathOf(game->mapsFolder).isEmpty())
            return game;
    }
    return nullptr;
}

} // namespace

GameInstallations::GameInstallations()
    : GameInstallations({}, -1)
{
}

// An index out of range becomes -1, so startUp() can index m_found without checking its bounds.
GameInstallations::GameInstallations(QList<Installation> found, int startUp)
    : m_found(std::move(found))
    , m_startUp(startUp >= 0 && startUp < m_found.size() ? startUp : -1)
    , m_learned(std::make_shared<Learned>())
{
    for (int index = 0; index < m_found.size(); ++index) {
        const HostPath real = m_found[index].gameFolder.canonical();
        // A game folder whose real path cannot be told is kept as given.
        m_learned->folders.append({real.isEmpty() ? m_found[index].gameFolder : real, index, nullptr});
    }
    sortLongestFirst(m_learned->folders);
}

GameInstallations GameInstallations::withDrives(QList<Installation> found, const DriveTable &drives)
{
    const Installation *startUp = startUpInstallationOf(found, drives);
    int index = startUp ? int(startUp - found.constData()) : -1;
    if (index < 0) {
        // The empty-prefix check keeps an installation of no prefix from matching drives of no
        // prefix.
        const auto inPrefix = std::find_if(found.cbegin(), found.cend(),
                                           [&drives](const Installation &game) { return !game.prefix.isEmpty() && game.prefix == drives.winePrefix(); });
        index = inPrefix == found.cend() ? -1 : int(inPrefix - found.cbegin());
    }
    GameInstallations games(std::move(found), index);
    // Kept for laidOutAt, which starts the installations it learns through this prefix.
    games.m_winePrefix = drives.winePrefix();
    return games;
}

GameInstallations GameInstallations::ofProcess(const HostEnvironment &environment)
{
    QList<Installation> found = InstallationFinder(environment).find();
    const DriveTable drives = DriveTable::fromEnvironment(firstPrefix(found));
    return withDrives(std::move(found), drives);
}

const Installation *GameInstallations::startUp() const
{
    return m_startUp >= 0 ? &m_found[m_startUp] : nullptr;
}

const Installation *GameInstallations::holding(const HostPath &path) const
{
    if (path.isEmpty())
        return nullptr;
    // A map not there (yet) belongs where its folder does.
    HostPath real = path.canonical();
    // A path that does not exist yet takes its parent's real path and its own file name.
    if (real.isEmpty() && !path.parent().canonical().isEmpty())
        real = path.parent().canonical() / path.fileName();
    if (real.isEmpty())
        return nullptr;
    {
        // The lock ends before byLayoutAbove, since laidOutAt takes the same mutex and holding it
        // here would block that call.
        const QMutexLocker lock(&m_learned->mutex);
        for (const Found &found : std::as_const(m_learned->folders)) {
            if (holds(found.realFolder, real))
                return of(found);
        }
    }
    return byLayoutAbove(real.isFolder() ? real : real.parent());
}

// Each folder is looked at once: the maps of a folder outside every game folder, asked one by
// one, do not list the folders above it again each.
const Installation *GameInstallations::byLayoutAbove(const HostPath &realFolder) const
{
    HostPath folder = realFolder;
    // Level 0 is the folder itself, so four folders are looked at: for Maps/UPak/Extra, the game
    // folder is reached at level 3.
    for (int level = 0; level <= levelsAbove && !folder.isEmpty(); ++level) {
        if (const Installation *laidOut = laidOutAt(folder))
            return laidOut;
        const HostPath above = folder.parent();
        // Stops where the parent gives the folder back, as it does at the top.
        if (above == folder)
            break;
        folder = above;
    }
    return nullptr;
}

const Installation *GameInstallations::laidOutAt(const HostPath &folder) const
{
    {
        const QMutexLocker lock(&m_learned->mutex);
        if (m_learned->noGame.contains(folder))
            return nullptr;
    }
    // Looked at without the lock, so other threads are not held up by the disk; two threads may
    // then look at one folder, hence the check below.
    std::optional<Installation> laidOut = installationLaidOutAt(folder, m_winePrefix);
    const QMutexLocker lock(&m_learned->mutex);
    if (!laidOut) {
        // Remembered, so the next map in this folder does not look at the disk again.
        m_learned->noGame.insert(folder);
        return nullptr;
    }
    // Another thread may have learned it meanwhile.
    for (const Found &found : std::as_const(m_learned->folders)) {
        if (found.realFolder == folder)
            return of(found);
    }
    // A deque keeps its elements where they are when it grows at the end, so the addresses already
    // handed out stay valid.
    m_learned->byLayout.push_back(std::move(*laidOut));
    // Index -1 marks a learned installation, which of() then reads from the pointer.
    m_learned->folders.append({folder, -1, &m_learned->byLayout.back()});
    sortLongestFirst(m_learned->folders);
    return &m_learned->byLayout.back();
}

const Installation *GameInstallations::forShownFolder(const HostPath &shown) const
{
    const Installation *holder = holding(shown);
    return holder ? holder : startUp();
}
