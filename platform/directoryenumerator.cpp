/*
 * Lists the entries of one folder that match a pattern such as "C:\Maps\*.unr". firstEntry splits
 * the pattern at its last separator, takes the folder's listing from the folder source and keeps
 * every matching name in order. nextEntry then hands those names out one at a time and returns an
 * empty string once they run out. Each firstEntry call drops whatever enumeration was in progress.
 * folderKey gives a folder's identity, or nothing when the listing says the folder does not exist.
 */
#include "directoryenumerator.h"

#include "filesystem.h"
#include "platformerror.h"
#include "wildcard.h"
#include "winpath.h"

namespace {

struct SplitPattern
{
    WinPath folder;
    QString name;
};

SplitPattern splitPattern(const QString &pattern)
{
    qsizetype separator = pattern.size() - 1;
    while (separator >= 0 && !isSeparator(pattern[separator]))
        --separator;
    if (separator < 0)
        throw PlatformError(QStringLiteral("Bad file name or number: \"%1\"").arg(pattern));

    SplitPattern split{parseWinPath(pattern.left(separator + 1)), pattern.mid(separator + 1)};
    parseWinPath(QStringLiteral("C:\\") + split.name, true); // checks the name's characters
    // A pattern that ends in a separator, such as "C:\Maps\", lists every entry, as "*" would.
    if (split.name.isEmpty())
        split.name = QStringLiteral("*");
    return split;
}

bool isDotEntry(const QString &name)
{
    return name == u"." || name == u"..";
}

// "." and ".." have dots of their own, but "*." lists them as Windows does.
bool dotEntryMatches(const QString &pattern, const QString &name)
{
    return pattern == u"*." || wildcardMatch(pattern, name);
}

} // namespace

DirectoryEnumerator::DirectoryEnumerator(FolderSource &folders)
    : m_folders(folders)
{
}

QString DirectoryEnumerator::firstEntry(const QString &pattern, int attributes)
{
    m_names.clear();
    m_next = 0;

    const SplitPattern split = splitPattern(pattern);
    const FolderListing &listing = m_folders.list(split.folder);
    const bool withFolders = attributes & Directory;
    for (const FolderEntry &entry : listing.entries) {
        bool wanted;
        // Dot entries come only when folders are asked for, and never in a drive's root; other
        // folders come only with the Directory bit.
        if (isDotEntry(entry.name))
            wanted = withFolders && !split.folder.isRoot() && dotEntryMatches(split.name, entry.name);
        else
            wanted = (withFolders || !entry.isFolder) && wildcardMatch(split.name, entry.name);
        if (wanted)
            m_names.append(entry.name);
    }
    return nextEntry();
}

QString DirectoryEnumerator::nextEntry()
{
    return m_next < m_names.size() ? m_names[m_next++] : QString();
}

std::optional<FolderKey> DirectoryEnumerator::folderKey(const QString &folder)
{
    const FolderListing &listing = m_folders.list(parseWinPath(folder));
    if (!listing.exists)
        return std::nullopt;
    return listing.key;
}
