#include "platform/files/folderreadahead.h"

#include "platform/files/folderreader.h"
#include "platform/files/hostnames.h"
#include "platform/files/wildcard.h"

#include <algorithm>
#include <system_error>

#include <sys/stat.h>

// What the helpers of one run share; each helper holds it until it is done.
struct FolderReadAhead::Shared
{
    Shared(std::int64_t ahead, std::int64_t walkedSoFar, const QString &pattern)
        : mostAhead(ahead)
        , subfolderPattern(pattern)
        , walked(walkedSoFar)
    {
    }

    bool waitForWork(std::unique_lock<std::mutex> &lock);
    void waitForTheWalk(std::int64_t read);
    std::vector<QByteArray> readFolder(const QByteArray &path, FolderReader &reader);
    bool entered(const char *name, qsizetype length) const;

    const std::int64_t mostAhead;
    const QString subfolderPattern;
    const WildcardPattern entersFolders{subfolderPattern};
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> walked;
    std::atomic<int> waitingHelpers{0};

    std::mutex mutex; // taken by the helpers, and by foldersRead
    std::atomic<int> helpersWorking{0};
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
    joinEndedRuns(true);
}

void FolderReadAhead::start(const QByteArray &hostFolder, std::int64_t walked, const QString &subfolders)
{
    stop();
    joinEndedRuns(false);
    m_shared = std::make_shared<Shared>(m_mostAhead, walked, subfolders);
    m_shared->pending.push_back(hostFolder);
    m_shared->helpersWorking = m_helpers;
    Run &run = m_runs.emplace_back(Run{m_shared, {}});
    try {
        while (int(run.threads.size()) < m_helpers)
            run.threads.emplace_back(help, m_shared);
    } catch (const std::system_error &) {
        // The system refuses another thread: fewer read ahead, or none.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->helpersWorking -= m_helpers - int(run.threads.size());
    }
}

// Joins the threads of the runs whose helpers have all finished, or of every run: a helper
// told to stop ends after the read it is in.
void FolderReadAhead::joinEndedRuns(bool all)
{
    for (auto run = m_runs.begin(); run != m_runs.end();) {
        if (!all && run->shared->helpersWorking.load() > 0) {
            ++run;
            continue;
        }
        for (std::thread &thread : run->threads)
            thread.join();
        run = m_runs.erase(run);
    }
}

bool FolderReadAhead::helpersFinishing() const
{
    return std::any_of(m_runs.begin(), m_runs.end(), [this](const Run &run) {
        return run.shared != m_shared && run.shared->helpersWorking.load() > 0;
    });
}

std::size_t FolderReadAhead::threads() const
{
    std::size_t count = 0;
    for (const Run &run : m_runs)
        count += run.threads.size();
    return count;
}

bool FolderReadAhead::running() const
{
    return m_shared && m_shared->helpersWorking.load() > 0;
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
    {
        // A helper between its look at `stopping` and its wait would miss a wake without it.
        const std::lock_guard lock(m_shared->mutex);
    }
    m_shared->workArrived.notify_all();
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
    FolderReader reader;
    std::unique_lock lock(shared->mutex);
    while (shared->waitForWork(lock)) {
        const QByteArray folder = std::move(shared->pending.back());
        shared->pending.pop_back();
        ++shared->reading;
        const std::int64_t read = ++shared->read;
        lock.unlock();
        shared->waitForTheWalk(read);
        const std::vector<QByteArray> subfolders
            = shared->stopping ? std::vector<QByteArray>() : shared->readFolder(folder, reader);
        lock.lock();
        --shared->reading;
        // The first subfolder is read next, as the walk goes.
        for (auto subfolder = subfolders.rbegin(); subfolder != subfolders.rend(); ++subfolder)
            shared->pending.push_back(*subfolder);
        shared->workArrived.notify_all();
    }
    --shared->helpersWorking;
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

// The walk enters a subfolder whose name matches its pattern; "." and ".." it never enters.
bool FolderReadAhead::Shared::entered(const char *name, qsizetype length) const
{
    const QByteArrayView bytes(name, length);
    if (bytes == "." || bytes == "..")
        return false;
    const bool hasDot = bytes.contains('.');
    if (const auto matches = entersFolders.matchesHostName(bytes, hasDot))
        return *matches;
    return entersFolders.matches(HostNames::toText(name, length));
}

// The folder's subfolders that the walk would enter, as host paths.
std::vector<QByteArray> FolderReadAhead::Shared::readFolder(const QByteArray &path, FolderReader &reader)
{
    std::vector<QByteArray> subfolders;
    const Descriptor folder = openFolderAt(AT_FDCWD, path.constData());
    if (!folder)
        return subfolders;
    struct stat info;
    bool firstVisit = false;
    if (::fstat(folder.get(), &info) == 0) {
        const std::lock_guard lock(mutex);
        firstVisit = seen.insert({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}).second;
    }
    if (!firstVisit || stopping)
        return subfolders;
    reader.read(folder, [](qsizetype) {}, [&](const char *name, qsizetype length, bool isFolder) {
        if (isFolder && entered(name, length)) {
            QByteArray subfolder = path;
            subfolder.append('/').append(name, length);
            subfolders.push_back(std::move(subfolder));
        }
    });
    return subfolders;
}
