#pragma once

#include "platform/downloads/mapinstaller.h"

// What removing a download did with one of its files, or why nothing was removed.
struct RemovalEntry
{
    enum class Kind {
        Removed,
        Changed, // kept: it changed since it was installed
        Shared,  // kept: the recorded download `other` holds it too
        Gone,    // it was not there any more
        Refused, // nothing was removed, for `reason`
    };
    Kind kind;
    QString file;   // below the game folder
    QString reason; // the download that holds it too, or why nothing was removed

    // As the box and the command line tell it: "removed RELATIVE/PATH", "kept RELATIVE/PATH:
    // REASON", "RELATIVE/PATH was gone already", or the reason.
    QString line() const;
};

struct RemovalOutcome
{
    QList<RemovalEntry> entries;
    bool removed = false; // the files went, and the download is no longer recorded

    QStringList lines() const;
};

// Removes a recorded download from the installation, all or nothing: the files its install put
// in place that are unchanged since (same size and SHA-256) go, with the folders it made where
// they are empty; a file changed since, or that another recorded download holds too, stays.
// The newest download of that name is taken. Holds the game folder's lock as an install does,
// waiting as the watch says.
RemovalOutcome removeDownload(const Installation *game, const QString &name, InstallWatch *watch = nullptr);
