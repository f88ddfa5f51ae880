#include "platform/filesystem.h"

#include "platform/hostnames.h"
#include "platform/platformerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A kept listing older than this is read again even when the folder looks unchanged: a
// folder's times have the granularity of the kernel's clock tick, so a change right after
// another may leave them as they were. The search lists a folder three times in a row,
// well within this.
constexpr auto cacheLifetime = std::chrono::milliseconds(250);
// Younger than this, a listing is taken as it is: a change so soon after the read would not
// show in the folder's times either.
constexpr auto unchangedWithin = std::chrono::milliseconds(2);

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File names as the host spells them; most are plain ASCII, which needs no encoder.
void appendEncoded(QByteArray &out, QStringView text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        HostNames::appendBytes(out, text);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *bytes = out.data() + at;
    for (QChar c : text)
        *bytes++ = char(c.unicode());
}

bool isFolderAt(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An open folder, closed when the handle goes.
using FolderHandle = std::unique_ptr<DIR, int (*)(DIR *)>;

[[noreturn]] void cannotRead(const QString &what, int error)
{
    throw PlatformError(QStringLiteral("Cannot read \"%1\": %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

// Folders whose open failure only means "no such folder here".
bool meansMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

} // namespace

void FolderListing::clear()
{
    exists = false;
    key = {};
    m_names.resize(0); // keeps its room for the next folder
    m_slots.clear();
}

void FolderListing::add(QStringView name, bool isFolder)
{
    m_slots.push_back({m_names.size(), name.size(), isFolder});
    m_names.append(name);
}

void FolderListing::addEncoded(const char *name, qsizetype length, bool isFolder)
{
    const qsizetype start = m_names.size();
    m_names.resize(start + length); // the text keeps its room from folder to folder
    char16_t *out = reinterpret_cast<char16_t *>(m_names.data()) + start;
    bool ascii = true;
    for (qsizetype i = 0; i < length; ++i) {
        const uchar c = uchar(name[i]);
        ascii = ascii && HostNames::isPlainAscii(c);
        out[i] = c;
    }
    if (!ascii) {
        m_names.resize(start);
        m_names.append(HostNames::toText(name, length));
    }
    m_slots.push_back({start, m_names.size() - start, isFolder});
}

FileSystem::FileSystem(DriveTable drives)
    : m_drives(std::move(drives))
{
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        m_encodedRoots[size_t(letter - u'A')] = HostNames::toBytes(m_drives.recordedRoot(letter));
}

FileSystem::~FileSystem()
{
    forgetCache();
}

void FileSystem::forgetCache()
{
    m_cache.valid = false;
    m_cache.listing.clear();
}

QByteArray FileSystem::directHostPath(const WinPath &folder) const
{
    const QByteArray &root = m_encodedRoots[size_t(folder.drive.unicode() - u'A')];
    qsizetype size = root.size();
    for (const QString &component : folder.components)
        size += component.size() * 3 + 1;
    QByteArray path;
    path.reserve(size);
    path += root;
    for (const QString &component : folder.components) {
        if (!path.endsWith('/'))
            path += '/';
        appendEncoded(path, component);
    }
    return path;
}

std::optional<QByteArray> FileSystem::resolveIgnoringCase(const WinPath &folder) const
{
    QByteArray current = HostNames::toBytes(m_drives.readyRoot(folder.drive));
    for (const QString &component : folder.components) {
        if (!current.endsWith('/'))
            current += '/';
        const QByteArray exact = current + HostNames::toBytes(component);
        if (isFolderAt(exact)) {
            current = exact;
            continue;
        }
        const FolderHandle dir(::opendir(current.constData()), ::closedir);
        if (!dir)
            return std::nullopt;
        QList<QByteArray> candidates;
        while (const dirent *entry = ::readdir(dir.get())) {
            if (HostNames::toText(entry->d_name, qsizetype(std::strlen(entry->d_name))).compare(component, Qt::CaseInsensitive) == 0
                && isFolderAt(current + entry->d_name))
                candidates.append(QByteArray(entry->d_name));
        }
        if (candidates.isEmpty())
            return std::nullopt;
        std::sort(candidates.begin(), candidates.end());
        current += candidates.first();
    }
    return current;
}

std::optional<QString> FileSystem::hostFolder(const WinPath &folder) const
{
    if (!m_drives.hasDrive(folder.drive))
        m_drives.readyRoot(folder.drive); // throws: no such drive
    const QByteArray direct = directHostPath(folder);
    if (isFolderAt(direct))
        return HostNames::toText(direct);
    if (auto resolved = resolveIgnoringCase(folder))
        return HostNames::toText(*resolved);
    return std::nullopt;
}

bool FileSystem::cacheServes(const WinPath &folder)
{
    return m_cache.valid && folder.drive == m_cache.folder.drive && folder.components == m_cache.folder.components
        && cacheIsCurrent();
}

bool FileSystem::cacheServes(const QByteArray &hostPath)
{
    return m_cache.valid && (hostPath == m_cache.requested || hostPath == m_cache.resolved) && cacheIsCurrent();
}

bool FileSystem::cacheIsCurrent()
{
    const auto age = std::chrono::steady_clock::now() - m_cache.readAt;
    if (age < unchangedWithin)
        return true;
    if (age > cacheLifetime)
        return false;
    // By path: the folder itself is not kept open, so that its disk can be unmounted.
    struct stat info;
    return ::stat(m_cache.resolved.constData(), &info) == 0 && info.st_dev == m_cache.listing.key.device
        && info.st_ino == m_cache.listing.key.inode && sameTime(info.st_mtim, m_cache.modified)
        && sameTime(info.st_ctim, m_cache.changed);
}

const FolderListing &FileSystem::list(const WinPath &folder)
{
    if (cacheServes(folder))
        return m_cache.listing;
    if (!m_drives.hasDrive(folder.drive))
        m_drives.readyRoot(folder.drive); // throws: no such drive

    const QByteArray direct = directHostPath(folder);
    if (cacheServes(direct))
        return m_cache.listing;

    QByteArray resolved = direct;
    DIR *dir = ::opendir(direct.constData());
    if (!dir) {
        const int error = errno;
        if (!meansMissing(error))
            cannotRead(folder.text(folder.drive), error);
        auto found = resolveIgnoringCase(folder); // also throws for a drive that is not ready
        if (!found)
            return m_missing;
        resolved = *found;
        dir = ::opendir(resolved.constData());
        if (!dir) {
            const int again = errno;
            if (meansMissing(again))
                return m_missing; // vanished while we looked
            cannotRead(folder.text(folder.drive), again);
        }
    }
    readInto(dir, folder, direct, resolved);
    return m_cache.listing;
}

// Only folders and regular files (or links to them) are entries: a pipe or a device named
// like a map is neither.
std::optional<bool> FileSystem::entryIsFolder(int folderFd, const dirent &entry)
{
    switch (entry.d_type) {
    case DT_DIR:
        return true;
    case DT_REG:
        return false;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat target;
        if (::fstatat(folderFd, entry.d_name, &target, 0) != 0)
            return std::nullopt; // a dangling link is neither a file nor a folder
        if (S_ISDIR(target.st_mode))
            return true;
        if (S_ISREG(target.st_mode))
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void FileSystem::readInto(DIR *dir, const WinPath &folder, const QByteArray &requested, const QByteArray &resolved)
{
    forgetCache();
    const FolderHandle owner(dir, ::closedir);
    m_cache.folder = folder;
    m_cache.requested = requested;
    m_cache.resolved = resolved;
    m_cache.readAt = std::chrono::steady_clock::now();

    FolderListing &listing = m_cache.listing;
    const int fd = ::dirfd(dir);
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        m_cache.modified = info.st_mtim;
        m_cache.changed = info.st_ctim;
        listing.key = FolderKey{quint64(info.st_dev), quint64(info.st_ino)};
    }
    // A folder that can be read but not searched lists names that cannot be opened. Most
    // folders may be searched by everyone, which needs no further question to the kernel.
    constexpr mode_t searchableByAll = S_IXUSR | S_IXGRP | S_IXOTH;
    if ((info.st_mode & searchableByAll) != searchableByAll && ::faccessat(fd, ".", X_OK, AT_EACCESS) != 0)
        cannotRead(folder.text(folder.drive), errno);
    listing.exists = true;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        if (const auto isFolder = entryIsFolder(fd, *entry))
            listing.addEncoded(entry->d_name, qsizetype(std::strlen(entry->d_name)), *isFolder);
    }
    if (errno != 0) {
        const int error = errno;
        const QString path = HostNames::toText(resolved);
        forgetCache();
        cannotRead(path, error);
    }
    m_cache.valid = true;
}
