/*
 * Builds the game's package lookup from the Core.System section of its settings: each Paths entry
 * is split into folder and extension and resolved the way Wine or the native game would, and
 * CachePath with cache.ini gives a map from package to cached file. find and filesNamed look
 * through the cache, then the search paths in order, listing each folder on first use; refresh
 * drops listings whose folder stamp changed so the next lookup lists them again.
 */
#include "platform/packages/packageindex.h"

#include "platform/files/drivetable.h"
#include "platform/files/filesystem.h"
#include "platform/files/winpath.h"
#include "platform/games/gamesettings.h"
#include "platform/games/installations.h"
#include "platform/platformerror.h"

#include <QSet>


namespace {

const QByteArray systemSection = "Core.System";

// A folder the settings name: relative to the program's folder, or absolute: under Wine a
// Windows path through the prefix's drives, natively a host path. Its names are matched
// ignoring letter case, as the game matches them.
std::optional<HostPath> settingsFolder(QByteArray folder, const Installation &game, const HostPath &program)
{
    // A drive letter means a Windows path, reachable only through a Wine prefix's drive table;
    // without a prefix there is nothing to find.
    const bool windowsPath = folder.size() >= 2 && folder[1] == ':';
    if (windowsPath) {
        const auto drives = game.prefix.isEmpty() ? std::nullopt : DriveTable::fromWinePrefix(game.prefix);
        if (!drives)
            return std::nullopt;
        // A path the drive table cannot map raises PlatformError, taken as no folder.
        try {
            return FileSystem(*drives).hostFolder(parseWinPath(QString::fromLatin1(folder)));
        } catch (const PlatformError &) {
            return std::nullopt;
        }
    }
    folder.replace('\\', '/');
    const HostPath from = folder.startsWith('/') ? HostPath("/") : program;
    // Wine takes a Windows path's ".." by its text, as Windows does: from a System folder the
    // player made a link to another disk, "..\Maps" is still the game folder's Maps. The native
    // game's ".." goes through the link, as the system resolves it.
    if (!game.prefix.isEmpty())
        return HostPath("/").findIgnoringCase((from / folder).cleaned().bytes(), true);
    const auto found = from.findIgnoringCase(folder, true);
    return found ? std::optional(found->resolved()) : std::nullopt;
}

// "..\Maps\*.unr": its folder and its extension.
std::optional<std::pair<QByteArray, QByteArray>> splitSearchPath(const QByteArray &entry)
{
    // Traced: "..\Maps\*.unr" gives ("..\Maps", "unr"), the folder keeping its backslashes for
    // settingsFolder to turn; "*.u" alone gives (".", "u"). A pattern not starting "*." or with no
    // extension, such as "*.", gives nothing.
    QByteArray path = entry;
    path.replace('\\', '/');
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray pattern = path.mid(slash + 1);
    if (!pattern.startsWith("*.") || pattern.size() < 3)
        return std::nullopt;
    return std::pair(slash < 0 ? QByteArray(".") : entry.left(slash), pattern.mid(2).toLower());
}

} // namespace

PackageIndex::PackageIndex(QList<SearchPath> paths, std::optional<Cache> cache)
    : m_paths(std::move(paths))
    , m_cache(std::move(cache))
{
}

std::optional<PackageIndex> PackageIndex::ofInstallation(const Installation &game)
{
    const GameSettings settings = GameSettings::ofInstallation(game);
    if (settings.file().isEmpty())
        return std::nullopt;
    const HostPath program = programFolderOf(game);
    QList<SearchPath> paths;
    // A path named again adds nothing: the first finds what it holds. Each is resolved once.
    QSet<QByteArray> entries, folders;
    for (const QByteArray &entry : settings.list(systemSection, "Paths")) {
        if (entries.contains(entry))
            continue;
        entries.insert(entry);
        const auto split = splitSearchPath(entry);
        const auto folder = split ? settingsFolder(split->first, game, program) : std::nullopt;
        if (!folder)
            continue;
        // Folder and extension together identify a path, the NUL keeping the two apart, so
        // different entries that reach one folder with one extension count once.
        const QByteArray key = folder->bytes() + '\0' + split->second;
        if (folders.contains(key))
            continue;
        folders.insert(key);
        paths.append({*folder, split->second});
    }
    std::optional<Cache> cache;
    const QByteArray cachePath = settings.value(systemSection, "CachePath");
    // The cache is used only when a CachePath is set and NoCacheSearch is not "True" in any letter
    // case; cache.ini is read with a 4 MiB limit.
    if (!cachePath.isEmpty() && settings.value(systemSection, "NoCacheSearch").compare("True", Qt::CaseInsensitive) != 0) {
        if (const auto folder = settingsFolder(cachePath, game, program)) {
            cache = Cache{*folder, settings.value(systemSection, "CacheExt"), {}};
            if (const auto file = folder->findIgnoringCase("cache.ini")) {
                const GameSettings index = GameSettings::parse(file->readRegularFile(4 * 1024 * 1024).bytes);
                // Each [Cache] entry names a file and its package; it is keyed by the package in
                // lower case, as find looks it up.
                for (const auto &[fileName, package] : index.entries("Cache"))
                    cache->fileNames.insert(package.toLower(), fileName);
            }
        }
    }
    return PackageIndex(std::move(paths), std::move(cache));
}

void PackageIndex::refresh()
{
    for (auto listing = m_listings.begin(); listing != m_listings.end();) {
        // A listing whose folder stamp differs from the one kept when it was listed is dropped,
        // and listingOf lists it again on next use; the cache's names are not reread.
        if (listing.key().stamp() != listing->stamp)
            listing = m_listings.erase(listing);
        else
            ++listing;
    }
}

const PackageIndex::Listing &PackageIndex::listingOf(const HostPath &folder)
{
    const auto kept = m_listings.constFind(folder);
    if (kept != m_listings.cend())
        return *kept;
    // The stamp is taken before the listing, so a change during listing shows at the next refresh.
    // Only files are kept, under lower-case names; on a case-sensitive disk several files may
    // share one key.
    Listing &listing = m_listings[folder];
    listing.stamp = folder.stamp();
    KeptFolderNames names;
    for (const KeptFolderNames::Entry &entry : names.entriesOf(folder)) {
        if (!entry.isFolder)
            listing.byName[entry.name.toLower()].append(folder / entry.name);
    }
    return listing;
}

std::optional<HostPath> PackageIndex::find(QByteArrayView package)
{
    const QByteArray name = package.toByteArray().toLower();
    if (m_cache) {
        const auto file = m_cache->fileNames.constFind(name);
        if (file != m_cache->fileNames.cend()) {
            // A cached entry counts only while its file exists as a regular file; otherwise the
            // search paths are tried as if it were not cached.
            const auto cached = m_cache->folder.findIgnoringCase(QByteArray(*file + m_cache->extension));
            if (cached && cached->isFile())
                return cached;
        }
    }
    for (const SearchPath &path : m_paths) {
        // The key is name and extension: "Botpack" on a path for "u" looks up "botpack.u". The
        // first path with a match wins, and within a folder the first file listed.
        const QList<HostPath> files = listingOf(path.folder).byName.value(name + '.' + path.extension);
        if (!files.isEmpty())
            return files.first();
    }
    return std::nullopt;
}

QList<HostPath> PackageIndex::filesNamed(QByteArrayView package)
{
    QList<HostPath> files;
    // The loaded file comes first, even one from the cache; then each path adds its first match
    // unless already listed, so a file appears once.
    if (const std::optional<HostPath> first = find(package))
        files.append(*first);
    const QByteArray name = package.toByteArray().toLower();
    for (const SearchPath &path : m_paths) {
        const QList<HostPath> found = listingOf(path.folder).byName.value(name + '.' + path.extension);
        if (!found.isEmpty() && !files.contains(found.first()))
            files.append(found.first());
    }
    return files;
}

QList<HostPath> PackageIndex::mapFoldersOf(const Installation &game, const HostPath &first)
{
    // The shown folder first, then the installation's maps folder.
    QList<HostPath> candidates{first, game.mapsFolder};
    if (const std::optional<PackageIndex> index = ofInstallation(game)) {
        for (const SearchPath &path : index->searchPaths()) {
            if (path.extension == "unr")
                candidates << path.folder;
        }
    }
    QList<HostPath> folders;
    QSet<HostPath> seen;
    for (const HostPath &folder : std::as_const(candidates)) {
        const HostPath real = folder.canonical();
        // Canonical paths only decide existence and duplicates: a folder whose canonical path is
        // empty is skipped, and each one kept is kept as spelled in candidates.
        if (!real.isEmpty() && folder.isFolder() && !seen.contains(real)) {
            seen.insert(real);
            folders << folder;
        }
    }
    return folders;
}
