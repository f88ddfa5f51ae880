#include "platform/files/folderreadahead.h"

#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What the helpers of one run share; each helper holds it until it is done.
struct FolderReadAhead::Shared
{
    explicit Shared(std::int64_t ahead, std::int64_t walkedSoFar) : mostAhead(ahead), walked(walkedSoFar) {}

    bool waitForWork(std::unique_lock<std::mutex> &lock);
    void waitForTheWalk(std::int64_t read);
    std::vector<QByteArray> readFolder(const QByteArray &path, std::vector<char> &entries);

    const std::int64_t mostAhead;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> walked;
    std::atomic<int> waitingHelpers{0};

    std::mutex mutex; // taken by the helpers alone
    std::condition_variable workArrived;
    std::vector<QByteArray> pending; // the next folder to read last
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::int64_t read = 0;
    int reading = 0;
};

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
    m_shared = std::make_shared<Shared>(m_mostAhead, walked);
    m_shared->pending.push_back(hostFolder);
    for (int i = 0; i < m_helpers; ++i)
        std::thread(help, m_shared).detach();
}

void FolderReadAhead::walkRead()
{
    if (!m_shared)
        return;
    m_shared->walked.fetch_add(1);
    if (m_shared->waitingHelpers.load() > 0)
        m_shared->walked.notify_all();
}

void FolderReadAhead::stop()
{
    if (!m_shared)
        return;
    m_shared->stopping = true;
    m_shared->walked.fetch_add(1); // wakes a helper waiting for the walk
    m_shared->walked.notify_all();
    m_shared->workArrived.notify_all();
    m_stopped = m_shared;
    m_shared.reset();
}

std::int64_t FolderReadAhead::foldersRead() const
{
    if (!m_shared)
        return 0;
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->read;
}

void FolderReadAhead::help(const std::shared_ptr<Shared> &shared)
{
    std::vector<char> entries(64 * 1024);
    std::unique_lock lock(shared->mutex);
    while (shared->waitForWork(lock)) {
        const QByteArray folder = std::move(shared->pending.back());
        shared->pending.pop_back();
        ++shared->reading;
        const std::int64_t read = ++shared->read;
        lock.unlock();
        shared->waitForTheWalk(read);
        const std::vector<QByteArray> subfolders
            = shared->stopping ? std::vector<QByteArray>() : shared->readFolder(folder, entries);
        lock.lock();
        --shared->reading;
        // The first subfolder is read next, as the walk goes.
        for (auto subfolder = subfolders.rbegin(); subfolder != subfolders.rend(); ++subfolder)
            shared->pending.push_back(*subfolder);
        shared->workArrived.notify_all();
    }
}

// False once stopped, or when no folder is left and no helper can find more.
bool FolderReadAhead::Shared::waitForWork(std::unique_lock<std::mutex> &lock)
{
    workArrived.wait(lock, [this] { return stopping || !pending.empty() || reading == 0; });
    return !stopping && !pending.empty();
}

void FolderReadAhead::Shared::waitForTheWalk(std::int64_t folder)
{
    while (!stopping) {
        ++waitingHelpers;
        const std::int64_t seenWalked = walked.load();
        const bool ahead = folder - seenWalked > mostAhead && !stopping;
        if (ahead)
            walked.wait(seenWalked);
        --waitingHelpers;
        if (!ahead)
            return;
    }
}

// The folder's subfolders that the walk would enter, as host paths.
std::vector<QByteArray> FolderReadAhead::Shared::readFolder(const QByteArray &path, std::vector<char> &entries)
{
    std::vector<QByteArray> subfolders;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return subfolders;
    struct stat info;
    bool firstVisit = false;
    if (::fstat(fd, &info) == 0) {
        const std::lock_guard lock(mutex);
        firstVisit = seen.insert({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}).second;
    }
    while (firstVisit && !stopping) {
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
