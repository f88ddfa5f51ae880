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





FileSystem::Clocks FileSystem::systemClocks()
{
    return {tickTime, steadyTime};
}

FileSystem::FileSystem(DriveTable drives, Clocks clocks)
    : m_drives(std::move(drives))
    , m_clocks(clocks)
    , m_lastListing(clocks.tick)
{
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        m_encodedRoots[size_t(letter - u'A')] = m_drives.recordedRoot(letter).bytes();
}

FileSystem::~FileSystem()
{
    stopWalking();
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
    const auto found = m_drives.readyRoot(folder.drive).findIgnoringCase(components, true);
    return found ? std::optional(found->bytes()) : std::nullopt;
}
std::optional<HostPath> FileSystem::hostFolder(const WinPath &folder) const
{
    if (!m_drives.hasDrive(folder.drive))
        m_drives.readyRoot(folder.drive); // throws: no such drive
    const HostPath direct(directHostPath(folder));
    if (direct.isFolder())
        return direct;
    if (auto resolved = resolveIgnoringCase(folder))
        return HostPath(std::move(*resolved));
    return std::nullopt;
}

namespace {

} // namespace

// The last folder read, as it is now: a folder kept open during a walk is asked directly; any
// other by path, since it is not kept open, so that its disk can be unmounted.
std::optional<struct stat> FileSystem::statusOfLastFolder() const
{
    const WinPath &folder = m_lastListing.folder();
    const bool kept = !m_kept.empty() && m_kept.back().depth == folder.components.size()
        && sharedDepth(m_keptPath, folder) == folder.components.size();
    struct stat status;
    const int result = kept ? ::fstat(m_kept.back().folder.get(), &status) : ::stat(m_lastListing.resolved().constData(), &status);
    return result == 0 ? std::optional(status) : std::nullopt;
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
    m_lastListing.forget();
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
    if (m_lastListing.serves(folder, [this] { return statusOfLastFolder(); }))
        return m_lastListing.listing();
    if (!m_drives.hasDrive(folder.drive))
        m_drives.readyRoot(folder.drive); // throws: no such drive
    return m_walks > 0 ? listWalking(folder) : listByPath(folder);
}

const FolderListing &FileSystem::listByPath(const WinPath &folder)
{
    const QByteArray direct = directHostPath(folder);
    if (m_lastListing.serves(direct, [this] { return statusOfLastFolder(); }))
        return m_lastListing.listing();
    QByteArray resolved = direct;
    Descriptor opened = openFolderAt(AT_FDCWD, direct.constData());
    if (!opened && !(opened = openIgnoringCase(folder, errno, resolved)))
        return m_missing;
    readInto(opened, folder, direct, resolved);
    return m_lastListing.listing();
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
    return m_lastListing.listing();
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
    struct stat info {};
    ::fstat(fd.get(), &info);
    FolderListing &listing = m_lastListing.startReading(folder, requested, resolved, info);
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
        m_lastListing.forget();
        cannotRead(folder.text(folder.drive), error);
    }
    m_lastListing.keep();
}

