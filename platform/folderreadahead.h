#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// Reads folders ahead of a walk on helper threads, so that a disk that is not in the kernel's
// cache is read several folders at a time while the walk waits for one. The helpers go through
// the tree as the walk does: depth first, into folders whose names have no dot, each folder
// once, and never more than a bounded number of folders ahead of it. They only read: the walk
// sees the same folders either way, only sooner.
//
// The walk's thread only counts its reads and, when a helper waits for it, wakes it: it never
// waits for a lock the helpers hold.
class FolderReadAhead
{
public:
    explicit FolderReadAhead(int helpers, int mostAhead = 4096);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead &) = delete;
    FolderReadAhead &operator=(const FolderReadAhead &) = delete;

    // Starts the helpers at the walk's first folder, once the walk has read that many.
    void start(const QByteArray &hostFolder, std::int64_t walked);
    // The walk has read one more folder.
    void walkRead();
    // Stops the helpers and waits for the reads they are in.
    void stop();

    bool running() const { return !m_threads.empty(); }
    // Folders the helpers have read since they started.
    std::int64_t foldersRead() const;

private:
    void help();
    bool waitForWork(std::unique_lock<std::mutex> &lock);
    void waitForTheWalk(std::int64_t read);
    std::vector<QByteArray> readFolder(const QByteArray &path, std::vector<char> &entries);

    const int m_helpers;
    const std::int64_t m_mostAhead;
    std::vector<std::thread> m_threads;

    std::atomic<bool> m_stopping{false};
    std::atomic<std::int64_t> m_walked{0};
    std::atomic<int> m_waitingHelpers{0};

    // The helpers' own state, shared by them alone.
    mutable std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::vector<QByteArray> m_pending; // the next folder to read last
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_seen;
    std::int64_t m_read = 0;
    int m_reading = 0;
};
