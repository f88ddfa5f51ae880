#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// Reads folders ahead of a walk on helper threads, so that a disk that is not in the kernel's
// cache is read several folders at a time while the walk waits for one. The helpers go through
// the tree as the walk does: depth first in the order the folders are listed, into the
// subfolders whose names match the walk's pattern, each folder once, and never more than a
// bounded number of folders ahead of it. They only read: the walk sees the same folders either
// way, only sooner.
//
// The walk's thread never waits for them: it counts its reads and wakes a helper that waits for
// it, and stopping only tells them to stop. A helper in the middle of a read on a slow disk
// finishes it on its own, with its own share of the helpers' state. It owns its threads and
// joins them: those of a run that has ended when the next starts, every one when it is
// destroyed. Where the system starts fewer threads than asked, fewer read ahead; with none,
// the walk goes on alone.
class FolderReadAhead
{
public:
    explicit FolderReadAhead(int helpers, int mostAhead = 4096);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead &) = delete;
    FolderReadAhead &operator=(const FolderReadAhead &) = delete;

    // Starts the helpers at the walk's first folder, once the walk has read that many; they
    // enter the subfolders whose names match the pattern, as the walk does.
    void start(const QByteArray &hostFolder, std::int64_t walked, const QString &subfolders);
    // The walk has read one more folder.
    void walkRead();
    // Tells the helpers to stop, and returns at once.
    void stop();

    // Whether helpers of this run are still reading or waiting for the walk: false once they
    // have read every folder they could reach, or were stopped.
    bool running() const;
    // Folders the helpers have opened to read since they started, a folder reached twice
    // counted once; nothing once stopped.
    std::int64_t foldersRead() const;
    // Whether a helper of a stopped run is still finishing a read.
    bool helpersFinishing() const;
    // The helper threads that run or have yet to be joined.
    std::size_t threads() const;

private:
    struct Shared;
    struct Run
    {
        std::shared_ptr<Shared> shared;
        std::vector<std::thread> threads;
    };
    static void help(const std::shared_ptr<Shared> &shared);
    void joinEndedRuns(bool all);

    const int m_helpers;
    const std::int64_t m_mostAhead;
    std::shared_ptr<Shared> m_shared;
    std::vector<Run> m_runs; // the current run last
};
