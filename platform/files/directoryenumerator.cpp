#include "platform/files/directoryenumerator.h"

#include "platform/files/filesystem.h"
#include "platform/files/hostnames.h"
#include "platform/platformerror.h"
#include "platform/files/wildcard.h"
#include "platform/files/winpath.h"

#include <algorithm>

namespace {

bool isForbiddenInPattern(QChar c)
{
    return c != u'*' && c != u'?' && HostNames::isForbiddenInNames(c.unicode());
}

// Most names are matched on their bytes: only the names returned need text.
bool nameMatches(const WildcardPattern &wildcard, const FolderEntry &entry)
{
    if (const auto decided = wildcard.matchesHostName(entry.bytes, entry.hasDot))
        return *decided;
    return wildcard.matches(entry.name());
}

// "." and ".." have dots of their own, but "*." lists them as Windows does.
bool isWanted(const FolderEntry &entry, bool withFolders, bool inRoot, QStringView pattern,
              const WildcardPattern &wildcard)
{
    if (entry.isDotEntry)
        return withFolders && !inRoot && (pattern == u"*." || wildcard.matches(entry.name()));
    return (withFolders || !entry.isFolder) && nameMatches(wildcard, entry);
}

} // namespace

DirectoryEnumerator::DirectoryEnumerator(FolderSource &folders)
    : m_folders(folders)
{
}

// The search lists each folder several times in a row: the folder part of the pattern is
// taken apart once for all of them.
const WinPath &DirectoryEnumerator::folderOf(const QString &pattern, qsizetype length)
{
    const QStringView text = QStringView(pattern).left(length);
    if (m_hasLastFolder && text == m_lastFolderText)
        return m_lastFolder;
    m_hasLastFolder = false;
    if (!extendWinPath(m_lastFolder, text))
        m_lastFolder = parseWinPath(text.toString());
    m_lastFolderText.resize(0); // keeps its room
    m_lastFolderText.append(text);
    m_hasLastFolder = true;
    return m_lastFolder;
}

QString DirectoryEnumerator::firstEntry(const QString &pattern, Attributes attributes)
{
    m_names.clear();
    m_next = 0;

    qsizetype separator = pattern.size() - 1;
    while (separator >= 0 && !isSeparator(pattern[separator]))
        --separator;
    if (separator < 0)
        throw PlatformError::badFileName(pattern);
    const KeptWildcard &wildcard = wildcardOf(QStringView(pattern).mid(separator + 1), pattern);
    const WinPath &folder = folderOf(pattern, separator + 1);

    const FolderListing &listing = m_folders.list(folder);
    m_names.reserve(size_t(listing.size()));
    const bool withFolders = attributes == Directory;
    for (const FolderEntry entry : listing) {
        if (isWanted(entry, withFolders, folder.isRoot(), wildcard.text, *wildcard.pattern))
            m_names.push_back(entry.name());
    }
    return nextEntry();
}

// A search asks for the same few name patterns over and over: the last ones are kept read.
const DirectoryEnumerator::KeptWildcard &DirectoryEnumerator::wildcardOf(QStringView name, const QString &pattern)
{
    if (name.isEmpty())
        name = u"*";
    for (const KeptWildcard &kept : m_wildcards) {
        if (kept.pattern && name == kept.text)
            return kept;
    }
    if (std::any_of(name.begin(), name.end(), isForbiddenInPattern))
        throw PlatformError::badFileName(pattern);
    KeptWildcard &kept = m_wildcards[m_nextWildcard];
    m_nextWildcard = (m_nextWildcard + 1) % m_wildcards.size();
    kept.pattern.reset();
    kept.text = name.toString();
    kept.pattern.emplace(kept.text);
    return kept;
}

QString DirectoryEnumerator::nextEntry()
{
    return m_next < qsizetype(m_names.size()) ? std::move(m_names[size_t(m_next++)]) : QString();
}

std::optional<FolderKey> DirectoryEnumerator::folderKey(const QString &folder)
{
    const FolderListing &listing = m_folders.list(folderOf(folder, folder.size()));
    if (!listing.exists)
        return std::nullopt;
    return listing.key;
}

void DirectoryEnumerator::walkBegins(const QString &subfolders)
{
    m_folders.walkBegins(subfolders);
}

void DirectoryEnumerator::walkEnds()
{
    m_folders.walkEnds();
}
