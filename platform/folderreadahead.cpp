/*
 * Helper threads take host folder paths from a shared stack, read each folder's entries with
 * getdents64, and push its subfolders back in reverse so that the first is read next. Each folder
 * taken gets the next read number. Before reading, a helper waits on the walk's atomic counter
 * while that number is more than mostAhead past it. Folders are told apart by device and inode, so
 * a folder reached twice is listed only once. start stops any earlier helpers before it resets the
 * shared state, and stop wakes both kinds of wait before it joins.
 */
#include "platform/folderreadahead.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderReadAhead::FolderReadAhead(int helpers, int mostAhead)
    : m_helpers(helpers)
    , m_mostAhead(mostAhead)
{
}

FolderReadAhead::~FolderReadAhead()
{
    stop();
}

void FolderReadAhead::start(const QByteArray &hostFolder, std::int64_t walked)
{
    stop();
    // Reset only after stop() has joined the old helpers; otherwise new helpers would see the old
    // flag and leave at once.
    m_stopping = false;
    m_walked = walked;
    m_pending = {hostFolder};
    m_seen.clear();
    m_read = 0;
    m_reading = 0;
    for (int i = 0; i < m_helpers; ++i)
        m_threads.emplace_back([this] { help(); });
}

void FolderReadAhead::walkRead()
{
    m_walked.fetch_add(1);
    // The wake is paid only when a helper may be waiting. A helper counts itself as waiting before
    // it loads m_walked. If this load still sees zero, the helper loads the new count and does not
    // block.
    if (m_waitingHelpers.load() > 0)
        m_walked.notify_all();
}

void FolderReadAhead::stop()
{
    if (m_threads.empty())
        return;
    m_stopping = true;
    // The wait returns only when the value changes, so the count is bumped as well as notified.
    m_walked.fetch_add(1); // wakes a helper waiting for the walk
    m_walked.notify_all();
    {
        // Notifying under the lock means a helper between its predicate check and its wait cannot
        // miss the wake.
        const std::lock_guard lock(m_mutex);
        m_workArrived.notify_all();
    }
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

std::int64_t FolderReadAhead::foldersRead() const
{
    const std::lock_guard lock(m_mutex);
    return m_read;
}

void FolderReadAhead::help()
{
    // One 64 KiB buffer per helper, reused for every folder it reads.
    std::vector<char> entries(64 * 1024);
    std::unique_lock lock(m_mutex);
    while (waitForWork(lock)) {
        const QByteArray folder = std::move(m_pending.back());
        m_pending.pop_back();
        ++m_reading;
        // With mostAhead 4096 and walked 10, read 4107 waits (4107 - 10 = 4097 > 4096) until the
        // walk reaches 11.
        const std::int64_t read = ++m_read;
        lock.unlock();
        waitForTheWalk(read);
        const std::vector<QByteArray> subfolders = m_stopping ? std::vector<QByteArray>() : readFolder(folder, entries);
        lock.lock();
        --m_reading;
        // The first subfolder is read next, as the walk goes.
        for (auto subfolder = subfolders.rbegin(); subfolder != subfolders.rend(); ++subfolder)
            m_pending.push_back(*subfolder);
        m_workArrived.notify_all();
    }
}

// False once stopped, or when no folder is left and no helper can find more.
bool FolderReadAhead::waitForWork(std::unique_lock<std::mutex> &lock)
{
    // An empty stack with no helper mid-read means the tree is done. The notify after each folder
    // lets every idle helper see this and exit.
    m_workArrived.wait(lock, [this] { return m_stopping || !m_pending.empty() || m_reading == 0; });
    return !m_stopping && !m_pending.empty();
}

void FolderReadAhead::waitForTheWalk(std::int64_t read)
{
    while (!m_stopping) {
        ++m_waitingHelpers;
        const std::int64_t walked = m_walked.load();
        const bool ahead = read - walked > m_mostAhead && !m_stopping;
        if (ahead)
            m_walked.wait(walked);
        --m_waitingHelpers;
        if (!ahead)
            return;
    }
}

// The folder's subfolders that the walk would enter, as host paths.
std::vector<QByteArray> FolderReadAhead::readFolder(const QByteArray &path, std::vector<char> &entries)
{
    std::vector<QByteArray> subfolders;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return subfolders;
    struct stat info;
    bool firstVisit = false;
    if (::fstat(fd, &info) == 0) {
        const std::lock_guard lock(m_mutex);
        // The insert reports false for a device and inode already read. A folder whose fstat fails
        // is not read.
        firstVisit = m_seen.insert({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}).second;
    }
    while (firstVisit && !m_stopping) {
        // Zero marks the end and a negative value an error; both end the listing.
        const ssize_t got = ::getdents64(fd, entries.data(), entries.size());
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(entries.data() + at);
            at += entry->d_reclen;
            if (std::strchr(entry->d_name, '.'))
                continue; // ".", ".." and names with an extension are not entered
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat target;
                // Flag 0 follows links, so a dangling link or a link to a file is not entered.
                isFolder = ::fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
            }
            if (isFolder) {
                QByteArray subfolder = path;
                subfolder.append('/').append(entry->d_name);
                subfolders.push_back(std::move(subfolder));
            }
        }
    }
    ::close(fd);
    return subfolders;
}
