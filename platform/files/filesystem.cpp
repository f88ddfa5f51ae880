#include "platform/files/filesystem.h"

#include "platform/files/folderreadahead.h"
#include "platform/files/hostnames.h"
#include "platform/files/hostpath.h"
#include "platform/platformerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A kept listing older than this is read again even when the folder looks unchanged: a
// folder's times have the granularity of the kernel's clock tick, so a change right after
// another may leave them as they were. The search lists a folder three times in a row,
// well within this.
constexpr auto cacheLifetime = std::chrono::milliseconds(250);
// Read within the same tick of the kernel's clock (or, where ticks are short, less than this
// ago), a listing is taken as it is: a change since would not show in the folder's times either.
constexpr auto unchangedWithin = std::chrono::milliseconds(2);

// The kernel's clock tick, which also stamps the folders' times: reading it costs a quarter of
// reading the exact time, and a kept listing is looked at three times for every folder read.
std::chrono::nanoseconds tickTime()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::nanoseconds steadyTime()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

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

// Descriptors a walk may keep open: a share of the process's limit, so that the window and
// the program's other files always have room, and never more than any Windows path needs.
size_t keptFolderLimit()
{
    constexpr rlim_t mostNeeded = 128;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return mostNeeded;
    return size_t(std::min(mostNeeded, limit.rlim_cur / 8));
}

[[noreturn]] void cannotRead(const QString &what, int error)
{
    throw PlatformError(PlatformError::Kind::Unreadable, QStringLiteral("Cannot read \"%1\": %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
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
    m_used = 0; // the buffers keep their room for the next folder
    m_slots.clear();
    m_names.clear();
}

void FolderListing::add(QStringView name, bool isFolder)
{
    const QByteArray bytes = HostNames::toBytes(name);
    addHostName(bytes.constData(), bytes.size(), isFolder);
    m_names.resize(m_slots.size());
    m_names.back() = name.toString();
}

void FolderListing::reserve(qsizetype bytes, qsizetype entries)
{
    if (m_used + bytes > qsizetype(m_bytes.size()))
        m_bytes.resize(size_t(std::max(2 * qsizetype(m_bytes.size()), m_used + bytes)));
    m_slots.reserve(m_slots.size() + size_t(entries));
}

const QString &FolderListing::name(qsizetype index) const
{
    if (m_names.size() < m_slots.size())
        m_names.resize(m_slots.size());
    QString &text = m_names[size_t(index)];
    if (text.isNull()) {
        const Slot &slot = m_slots[size_t(index)];
        // Every folder but a root has both: their text is made once for all.
        static const QString self = QStringLiteral(".");
        static const QString parent = QStringLiteral("..");
        if (slot.isDotEntry)
            return slot.length == 1 ? self : parent;
        const char *bytes = m_bytes.data() + slot.start;
        const bool plain = std::all_of(bytes, bytes + slot.length, [](char c) { return HostNames::isPlainAscii(uchar(c)); });
        text = plain ? QString::fromLatin1(bytes, slot.length) : HostNames::toText(bytes, slot.length);
    }
    return text;
}

FileSystem::Clocks FileSystem::systemClocks()
{
    return {tickTime, steadyTime};
}

FileSystem::FileSystem(DriveTable drives, Clocks clocks)
    : m_drives(std::move(drives))
    , m_clocks(clocks)
{
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        m_encodedRoots[size_t(letter - u'A')] = HostNames::toBytes(m_drives.recordedRoot(letter));
}

FileSystem::~FileSystem()
{
    stopWalking();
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
    QByteArray components;
    for (const QString &component : folder.components) {
        components += '/';
        HostNames::appendBytes(components, component);
    }
    const auto found = HostPath::fromText(m_drives.readyRoot(folder.drive)).findIgnoringCase(components, true);
    return found ? std::optional(found->bytes()) : std::nullopt;
}
std::optional<QString> FileSystem::hostFolder(const WinPath &folder) const
{
    if (!m_drives.hasDrive(folder.drive))
        m_drives.readyRoot(folder.drive); // throws: no such drive
    const QByteArray direct = directHostPath(folder);
    if (HostPath(direct).isFolder())
        return HostNames::toText(direct);
    if (auto resolved = resolveIgnoringCase(folder))
        return HostNames::toText(*resolved);
    return std::nullopt;
}

namespace {

// Two components of paths taken apart from the same text share their characters.
bool sameComponent(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

qsizetype sharedDepth(const WinPath &a, const WinPath &b)
{
    if (a.drive != b.drive)
        return -1;
    const qsizetype most = std::min(a.components.size(), b.components.size());
    qsizetype depth = 0;
    while (depth < most && sameComponent(a.components[depth], b.components[depth]))
        ++depth;
    return depth;
}

// Copies a path into one kept here, component by component: sharing the caller's list would
// make the caller's next change to it copy the whole list.
void copyPath(WinPath &to, const WinPath &from)
{
    to.drive = from.drive;
    const qsizetype shared = std::max<qsizetype>(0, sharedDepth(to, from));
    to.components.resize(shared);
    for (qsizetype i = shared; i < from.components.size(); ++i)
        to.components.append(from.components[i]);
}

bool samePath(const WinPath &a, const WinPath &b)
{
    if (a.drive == b.drive && a.components.constData() == b.components.constData())
        return a.components.size() == b.components.size(); // copies of one path
    return a.components.size() == b.components.size() && sharedDepth(a, b) == a.components.size();
}

} // namespace

bool FileSystem::cacheServes(const WinPath &folder)
{
    return m_cache.valid && samePath(folder, m_cache.folder) && cacheIsCurrent();
}

bool FileSystem::cacheServes(const QByteArray &hostPath)
{
    return m_cache.valid && !m_cache.resolved.isEmpty() && (hostPath == m_cache.requested || hostPath == m_cache.resolved)
        && cacheIsCurrent();
}

bool FileSystem::cacheIsCurrent()
{
    const auto age = m_clocks.tick() - m_cache.readAt;
    if (age < unchangedWithin)
        return true;
    if (age > cacheLifetime)
        return false;
    // A folder kept open during a walk is asked directly; any other by path, since it is not
    // kept open, so that its disk can be unmounted.
    struct stat info;
    const bool kept = !m_kept.empty() && m_kept.back().depth == m_cache.folder.components.size()
        && sharedDepth(m_keptPath, m_cache.folder) == m_cache.folder.components.size();
    const int status = kept ? ::fstat(m_kept.back().folder.get(), &info) : ::stat(m_cache.resolved.constData(), &info);
    return status == 0 && info.st_dev == m_cache.listing.key.device && info.st_ino == m_cache.listing.key.inode
        && sameTime(info.st_mtim, m_cache.modified) && sameTime(info.st_ctim, m_cache.changed);
}

// A search may start another while it pumps events (the user picks a new map folder): the
// walk lasts until the outermost ends.
void FileSystem::walkBegins(const QString &subfolders)
{
    if (m_walks++ == 0) {
        m_walk = {};
        m_walk.subfolders = subfolders;
        m_keptLimit = keptFolderLimit();
    }
}

void FileSystem::walkEnds()
{
    if (m_walks > 0 && --m_walks == 0)
        stopWalking();
}

void FileSystem::stopWalking()
{
    if (m_readAhead)
        m_readAhead->stop();
    forgetCache();
    keepOnly(0);
}

// A folder read that takes this long went to the disk: the kernel had no copy of it.
constexpr auto slowRead = std::chrono::microseconds(100);
// A quarter of the reads going to the disk tells a disk that is not in the cache; a few now
// and then are only the walk's thread waiting for the processor.
constexpr int readsPerLook = 32;
constexpr int slowReadsPerLook = 8;

void FileSystem::noteWalkRead(std::chrono::nanoseconds took)
{
    ++m_walk.reads;
    if (m_readAhead && m_readAhead->running()) {
        m_readAhead->walkRead();
        return;
    }
    m_walk.slowReads += took >= slowRead;
    if (m_walk.reads % readsPerLook != 0)
        return;
    const bool diskBound = m_walk.slowReads >= slowReadsPerLook;
    m_walk.slowReads = 0;
    if (!diskBound || m_walk.firstFolder.isEmpty())
        return;
    if (!m_readAhead) {
        // The helpers mostly wait for the disk, which serves more reads at once than there
        // are processors: eight read a cold tree in four fifths of the time four take.
        const int helpers = std::clamp(4 * int(std::thread::hardware_concurrency()), 4, 8);
        m_readAhead = std::make_unique<FolderReadAhead>(helpers);
    }
    m_readAhead->start(m_walk.firstFolder, m_walk.reads, m_walk.subfolders);
}

bool FileSystem::readingAhead() const
{
    return m_readAhead && m_readAhead->running();
}

void FileSystem::keepOnly(qsizetype count)
{
    while (qsizetype(m_kept.size()) > count)
        m_kept.pop_back();
}

const FolderListing &FileSystem::list(const WinPath &folder)
{
    if (cacheServes(folder))
        return m_cache.listing;
    if (!m_drives.hasDrive(folder.drive))
        m_drives.readyRoot(folder.drive); // throws: no such drive
    return m_walks > 0 ? listWalking(folder) : listByPath(folder);
}

const FolderListing &FileSystem::listByPath(const WinPath &folder)
{
    const QByteArray direct = directHostPath(folder);
    if (cacheServes(direct))
        return m_cache.listing;
    QByteArray resolved = direct;
    Descriptor opened = openFolderAt(AT_FDCWD, direct.constData());
    if (!opened && !(opened = openIgnoringCase(folder, errno, resolved)))
        return m_missing;
    readInto(opened, folder, direct, resolved);
    return m_cache.listing;
}

// A walk goes from a folder to its subfolders: each folder is opened from the nearest folder
// above it that is kept open, which spares the kernel the path from the root every time.
const FolderListing &FileSystem::listWalking(const WinPath &folder)
{
    const qsizetype shared = sharedDepth(folder, m_keptPath);
    qsizetype keep = 0;
    while (keep < qsizetype(m_kept.size()) && m_kept[size_t(keep)].depth <= shared)
        ++keep;
    keepOnly(keep);
    copyPath(m_keptPath, folder);

    const auto began = m_clocks.steady();
    QByteArray opened;
    Descriptor fd;
    if (m_kept.empty() || m_keptLimit == 0) {
        opened = directHostPath(folder);
        fd = openFolderAt(AT_FDCWD, opened.constData());
    } else {
        const OpenFolder &above = m_kept.back();
        m_relative.resize(0);
        for (qsizetype i = above.depth; i < folder.components.size(); ++i) {
            if (i > above.depth)
                m_relative += '/';
            appendEncoded(m_relative, folder.components[i]);
        }
        fd = openFolderAt(above.folder.get(), m_relative.isEmpty() ? "." : m_relative.constData());
    }
    if (!fd && (errno == EMFILE || errno == ENFILE)) {
        // Out of descriptors: the kept folders make room, and the folder opens by its path.
        keepOnly(0);
        opened = directHostPath(folder);
        fd = openFolderAt(AT_FDCWD, opened.constData());
    }
    if (!fd && !(fd = openIgnoringCase(folder, errno, opened)))
        return m_missing;
    if (m_walk.reads == 0)
        m_walk.firstFolder = opened;
    // A folder read again is kept open once. A folder that cannot be read closes as readInto
    // throws.
    readInto(fd, folder, {}, {});
    if (m_kept.size() < m_keptLimit && (m_kept.empty() || m_kept.back().depth < folder.components.size()))
        m_kept.push_back({folder.components.size(), std::move(fd)});
    noteWalkRead(m_clocks.steady() - began);
    return m_cache.listing;
}

// After an open failed: opens the folder spelled in another letter case, and says which host
// folder that is. -1 when there is no such folder (or it vanished while we looked); throws
// for any other failure.
Descriptor FileSystem::openIgnoringCase(const WinPath &folder, int openError, QByteArray &opened)
{
    if (!meansMissing(openError))
        cannotRead(folder.text(folder.drive), openError);
    const auto found = resolveIgnoringCase(folder); // also throws for a drive that is not ready
    if (!found)
        return {};
    opened = *found;
    Descriptor fd = openFolderAt(AT_FDCWD, opened.constData());
    if (!fd && !meansMissing(errno))
        cannotRead(folder.text(folder.drive), errno);
    return fd;
}

void FileSystem::readInto(const Descriptor &fd, const WinPath &folder, const QByteArray &requested, const QByteArray &resolved)
{
    forgetCache();
    copyPath(m_cache.folder, folder);
    m_cache.requested = requested;
    m_cache.resolved = resolved;
    m_cache.readAt = m_clocks.tick();

    FolderListing &listing = m_cache.listing;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0) {
        m_cache.modified = info.st_mtim;
        m_cache.changed = info.st_ctim;
        listing.key = FolderKey{quint64(info.st_dev), quint64(info.st_ino)};
    }
    // A folder that can be read but not searched lists names that cannot be opened. Most
    // folders may be searched by everyone, which needs no further question to the kernel.
    constexpr mode_t searchableByAll = S_IXUSR | S_IXGRP | S_IXOTH;
    if ((info.st_mode & searchableByAll) != searchableByAll && ::faccessat(fd.get(), ".", X_OK, AT_EACCESS) != 0)
        cannotRead(folder.text(folder.drive), errno);
    listing.exists = true;
    const int error = m_reader.read(
        fd, [&](qsizetype bytes) { listing.reserve(bytes, bytes / FolderReader::smallestRecord); },
        [&](const char *name, qsizetype length, bool isFolder) { listing.addHostName(name, length, isFolder); });
    if (error) {
        forgetCache();
        cannotRead(folder.text(folder.drive), error);
    }
    m_cache.valid = true;
}

