#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// Reads folders ahead of a walk on helper threads, so that a disk that is not in the kernel's
// cache is read several folders at a time while the walk waits for one. The helpers go through
// the tree as the walk does: depth first, into folders whose names have no dot, each folder
// once, and never more than a bounded number of folders ahead of it. They only read: the walk
// sees the same folders either way, only sooner.
//
// The walk's thread never waits for them: it counts its reads and wakes a helper that waits for
// it, and stopping only tells them to stop. A helper in the middle of a read on a slow disk
// finishes it on its own, with its own share of the helpers' state.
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
    // Tells the helpers to stop, and returns at once.
    void stop();

    bool running() const { return m_shared != nullptr; }
    // Folders the helpers have read since they started; nothing once stopped.
    std::int64_t foldersRead() const;
    // Whether a helper of a stopped run is still finishing a read.
    bool helpersFinishing() const { return !m_stopped.expired(); }

private:
    struct Shared;
    static void help(const std::shared_ptr<Shared> &shared);

    const int m_helpers;
    const std::int64_t m_mostAhead;
    std::shared_ptr<Shared> m_shared;
    std::weak_ptr<Shared> m_stopped;
};
