/*
 * Keeps a made-up tree of folders in one vector, finding each drive's root and each child through
 * upper-case keys, so lookups ignore case while listings keep names as added. Adding a file or
 * folder creates every folder above it; a folder link maps a second name to the same folder index,
 * so both paths share one listing and key. list() counts each request by its upper-case path
 * before it looks the folder up.
 */
#include "faketree.h"

#include "platform/platformerror.h"

void FakeTree::addDrive(QChar letter)
{
    if (!m_roots.contains(letter.toUpper()))
        m_roots.insert(letter.toUpper(), newFolder(true));
}

void FakeTree::setNotReady(QChar letter)
{
    addDrive(letter);
    m_notReady.insert(letter.toUpper());
}

// The key's second part is one past the folder's index, so keys differ between folders and a link
// shares its target's. Roots get no "." and ".." entries.
int FakeTree::newFolder(bool root)
{
    Folder folder;
    folder.listing.exists = true;
    folder.listing.key = FolderKey{1, quint64(m_folders.size() + 1)};
    if (!root) {
        folder.listing.add(u".", true);
        folder.listing.add(u"..", true);
    }
    m_folders.push_back(folder);
    return int(m_folders.size()) - 1;
}

int FakeTree::find(const WinPath &path) const
{
    if (!m_roots.contains(path.drive))
        return -1;
    int current = m_roots.value(path.drive);
    for (const QString &component : path.components) {
        // A missing name gives -1, which ends the walk.
        current = m_folders[current].children.value(component.toUpper(), -1);
        if (current < 0)
            return -1;
    }
    return current;
}

int FakeTree::ensureFolder(const WinPath &path)
{
    addDrive(path.drive);
    int current = m_roots.value(path.drive);
    for (const QString &component : path.components) {
        // Each missing folder on the way is created and entered in both the child map and the
        // listing.
        int child = m_folders[current].children.value(component.toUpper(), -1);
        if (child < 0) {
            child = newFolder(false);
            m_folders[current].children.insert(component.toUpper(), child);
            m_folders[current].listing.add(component, true);
        }
        current = child;
    }
    return current;
}

void FakeTree::addFolder(const QString &path)
{
    ensureFolder(parseWinPath(path));
}

void FakeTree::addFile(const QString &path)
{
    WinPath folder = parseWinPath(path);
    const QString name = folder.components.takeLast();
    m_folders[ensureFolder(folder)].listing.add(name, false);
}

void FakeTree::addFolderLink(const QString &path, const QString &target)
{
    WinPath parent = parseWinPath(path);
    const QString name = parent.components.takeLast();
    // The target is made first, so a link to a folder not yet added creates that folder.
    const int targetIndex = ensureFolder(parseWinPath(target));
    const int parentIndex = ensureFolder(parent);
    m_folders[parentIndex].children.insert(name.toUpper(), targetIndex);
    m_folders[parentIndex].listing.add(name, true);
}

void FakeTree::makeUnreadable(const QString &folder)
{
    m_folders[ensureFolder(parseWinPath(folder))].unreadable = true;
}

bool FakeTree::folderExists(const QString &path) const
{
    try {
        // A path that does not parse counts as absent, and a not-ready drive hides every folder on
        // it.
        return find(parseWinPath(path)) >= 0 && !m_notReady.contains(path[0].toUpper());
    } catch (const PlatformError &) {
        return false;
    }
}

void FakeTree::requireDrive(QChar drive) const
{
    if (!m_roots.contains(drive))
        throw PlatformError(PlatformError::Kind::Missing, QStringLiteral("Drive %1: does not exist").arg(drive));
    if (m_notReady.contains(drive))
        throw PlatformError(PlatformError::Kind::NotReady, QStringLiteral("Drive %1: is not ready").arg(drive));
}

const FolderListing &FakeTree::list(const WinPath &folder)
{
    requireDrive(folder.drive);
    // Counted before the lookup, so a missing folder is counted too: listing c:\maps twice makes
    // listings("c:\maps") 2.
    m_listings[folder.text(folder.drive).toUpper()]++;
    const int index = find(folder);
    // A missing folder gives the one shared listing that is never filled.
    if (index < 0)
        return m_missing;
    if (m_folders[index].unreadable)
        throw PlatformError(PlatformError::Kind::Unreadable, QStringLiteral("Permission denied"));
    return m_folders[index].listing;
}
