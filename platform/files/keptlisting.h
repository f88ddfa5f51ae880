#pragma once

#include "platform/files/folderlisting.h"
#include "platform/files/winpath.h"

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>

// The listing of the last folder read, kept for a moment: the search lists every folder four
// times, and those listings then cost one read of the folder. Read within the kernel's clock
// tick, it is taken as it is: a change since would not show in the folder's times either. Once
// older than its lifetime it is read again. In between it stands while the folder's device,
// inode and times are those it was read with.
class KeptListing
{
public:
    using Clock = std::chrono::nanoseconds (*)();
    explicit KeptListing(Clock tick) : m_tick(tick) {}

    // Forgets what it kept and starts keeping the folder read now, whose status is given:
    // fill the listing it returns, then keep() it.
    FolderListing &startReading(const WinPath &folder, const QByteArray &requested, const QByteArray &resolved,
                                const struct stat &status);
    void keep() { m_valid = true; }
    void forget();

    const FolderListing &listing() const { return m_listing; }
    const WinPath &folder() const { return m_folder; }
    const QByteArray &resolved() const { return m_resolved; }

    // Whether it holds that folder, named as the program writes it or by its host path
    // (requested or resolved), and may still serve it. The folder's status now is asked for
    // only when the listing's age leaves it in doubt.
    using StatusNow = std::function<std::optional<struct stat>()>;
    bool serves(const WinPath &folder, const StatusNow &statusNow) const;
    bool serves(const QByteArray &hostPath, const StatusNow &statusNow) const;

private:
    bool isCurrent(const StatusNow &statusNow) const;

    Clock m_tick;
    bool m_valid = false;
    WinPath m_folder;
    QByteArray m_requested;
    QByteArray m_resolved;
    std::chrono::nanoseconds m_readAt{};
    struct timespec m_modified {};
    struct timespec m_changed {};
    FolderListing m_listing;
};
