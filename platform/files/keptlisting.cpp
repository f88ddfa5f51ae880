#include "platform/files/keptlisting.h"

namespace {

// A kept listing older than this is read again even when the folder looks unchanged: a
// folder's times have the granularity of the kernel's clock tick, so a change right after
// another may leave them as they were. The search lists a folder four times in a row, well
// within this.
constexpr auto lifetime = std::chrono::milliseconds(250);
// Read within the same tick of the kernel's clock (or, where ticks are short, less than this
// ago), a listing is taken as it is.
constexpr auto unchangedWithin = std::chrono::milliseconds(2);

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FolderListing &KeptListing::startReading(const WinPath &folder, const QByteArray &requested, const QByteArray &resolved,
                                         const struct stat &status)
{
    forget();
    copyPath(m_folder, folder);
    m_requested = requested;
    m_resolved = resolved;
    m_readAt = m_tick();
    m_modified = status.st_mtim;
    m_changed = status.st_ctim;
    m_listing.key = FolderKey{quint64(status.st_dev), quint64(status.st_ino)};
    return m_listing;
}

void KeptListing::forget()
{
    m_valid = false;
    m_listing.clear();
}

bool KeptListing::serves(const WinPath &folder, const StatusNow &statusNow) const
{
    return m_valid && samePath(folder, m_folder) && isCurrent(statusNow);
}

bool KeptListing::serves(const QByteArray &hostPath, const StatusNow &statusNow) const
{
    return m_valid && !m_resolved.isEmpty() && (hostPath == m_requested || hostPath == m_resolved) && isCurrent(statusNow);
}

bool KeptListing::isCurrent(const StatusNow &statusNow) const
{
    const auto age = m_tick() - m_readAt;
    if (age < unchangedWithin)
        return true;
    if (age > lifetime)
        return false;
    const std::optional<struct stat> now = statusNow();
    return now && now->st_dev == m_listing.key.device && now->st_ino == m_listing.key.inode
        && sameTime(now->st_mtim, m_modified) && sameTime(now->st_ctim, m_changed);
}
