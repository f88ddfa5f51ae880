/*
 * Works out, for one game installation, the folder each file of a download goes into. The
 * constructor keeps, for each extension, only those search folders that lie below the game folder,
 * in the order given. It also keeps a Help folder for every other file. of() builds the folder
 * list from the installation's package index. placeOf() then chooses among the kept folders,
 * packageNamed() asks the index for the file the game would load, and inside() is the shared test
 * of whether a folder lies below the game folder.
 */
#include "platform/downloads/installplaces.h"

#include "platform/downloads/gamefilekinds.h"
#include "platform/games/installations.h"
#include "platform/packages/packageindex.h"

InstallPlaces::InstallPlaces(const HostPath &gameFolder, const QList<Folder> &searchFolders, PackageIndex index)
    : m_game(gameFolder.canonical())
    , m_gameAsGiven(gameFolder.resolved())
    , m_index(std::move(index))
{
    // A search folder outside the game folder is dropped here, so an extension with none has no
    // entry in m_byExtension.
    for (const Folder &search : searchFolders) {
        if (const std::optional<Kept> kept = inside(search.folder))
            m_byExtension[search.extension].append(*kept);
    }
    const std::optional<HostPath> help = m_game.isEmpty() ? std::nullopt : m_game.findIgnoringCase("Help", true);
    const std::optional<Kept> keptHelp = help ? inside(*help) : std::nullopt;
    // Without a Help folder inside, files go to game/Help with relative "Help", whether or not it
    // exists yet.
    m_help = keptHelp ? *keptHelp : Kept{m_game / "Help", "Help"};
}

std::optional<InstallPlaces> InstallPlaces::of(const Installation &game, QString &failure)
{
    const std::optional<PackageIndex> index = PackageIndex::ofInstallation(game);
    if (!index) {
        failure = QStringLiteral("the game's settings file was not found, so where the game looks for its files is not known");
        return std::nullopt;
    }
    QList<Folder> folders;
    for (const PackageIndex::SearchPath &path : index->searchPaths())
        folders.append({path.extension, path.folder});
    return InstallPlaces(game.gameFolder, folders, *index);
}

// The folder with every link resolved, when it lies below the game folder: by its path as the
// settings reach it, so that a folder the player made a link to another disk (Maps, Help) is
// followed, or else with its links resolved.
std::optional<InstallPlaces::Kept> InstallPlaces::inside(const HostPath &folder) const
{
    const HostPath real = folder.canonical();
    if (m_game.isEmpty() || real.isEmpty())
        return std::nullopt;
    // The path is tried first as given, so its relative part keeps the name the settings use.
    // Example: game "/home/p/ut" resolving to "/mnt/ut", and folder "/home/p/ut/Maps" linked to
    // "/disk2/Maps", gives folder "/disk2/Maps" and relative "Maps".
    for (const HostPath &game : {m_gameAsGiven, m_game}) {
        const QByteArray prefix = game.bytes() + '/';
        if (folder.bytes().startsWith(prefix))
            return Kept{real, folder.bytes().mid(prefix.size())};
    }
    // Otherwise the resolved folder itself must lie below the resolved game folder.
    const QByteArray prefix = m_game.bytes() + '/';
    if (!real.bytes().startsWith(prefix))
        return std::nullopt;
    return Kept{real, real.bytes().mid(prefix.size())};
}

std::optional<std::pair<HostPath, QByteArray>> InstallPlaces::packageNamed(QByteArrayView name) const
{
    const std::optional<HostPath> file = m_index.find(name);
    if (!file)
        return std::nullopt;
    const HostPath real = file->canonical();
    const QByteArray prefix = m_game.bytes() + '/';
    // A package outside the game folder gets its whole path in place of a relative one.
    return std::pair(real, real.bytes().startsWith(prefix) ? real.bytes().mid(prefix.size()) : real.bytes());
}

InstallPlaces::Place InstallPlaces::placeOf(const EntryPath &path, bool honourFolders) const
{
    const QByteArray extension = path.extension();
    const bool isPackage = GameFileKinds::packages.contains(extension);
    // Files that are neither packages nor kinds kept beside the code go to Help as readmes, with
    // no failure.
    if (!isPackage && !GameFileKinds::besideCode.contains(extension))
        return {m_help.folder, m_help.relative, false, {}};
    const QByteArray folderOf = isPackage ? extension : QByteArray("u");
    const QList<Kept> candidates = m_byExtension.value(folderOf);
    if (candidates.isEmpty())
        return {{}, {}, true, QStringLiteral("the game looks for .%1 files in no folder of its own").arg(QString::fromUtf8(folderOf))};
    // Only a path with exactly one folder is matched: "Textures2\Foo.utx" with candidates
    // "Textures" and "Textures2" picks "Textures2", while "A\B\Foo.utx" takes the first candidate.
    if (honourFolders && path.folders.size() == 1) {
        for (const Kept &candidate : candidates) {
            if (candidate.relative.compare(path.folders.first(), Qt::CaseInsensitive) == 0)
                return {candidate.folder, candidate.relative, true, {}};
        }
    }
    return {candidates.first().folder, candidates.first().relative, true, {}};
}
