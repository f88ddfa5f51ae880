#pragma once

#include "platform/downloads/mapinstaller.h"

// What removing a download did, a line per file: "removed RELATIVE/PATH", "kept RELATIVE/PATH:
// REASON", "RELATIVE/PATH was gone already"; or why nothing was removed.
struct RemovalOutcome
{
    QStringList lines;
    bool removed = false; // the files went, and the download is no longer recorded
};

// Removes a recorded download from the installation, all or nothing: the files its install put
// in place that are unchanged since (same size and SHA-256) go, with the folders it made where
// they are empty; a file changed since, or that another recorded download holds too, stays.
// The newest download of that name is taken. Holds the game folder's lock as an install does,
// waiting as the watch says.
RemovalOutcome removeDownload(const Installation *game, const QString &name, InstallWatch *watch = nullptr);
