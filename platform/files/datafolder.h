#pragma once

#include "platform/files/hostpath.h"

// Where Tarnwick keeps what it records for the user: $XDG_DATA_HOME/Tarnwick, else
// ~/.local/share/Tarnwick, as the process's environment says now.
HostPath tarnwickDataFolder();

// Makes the folder and those above it that are missing, each the user's alone; whether it is
// there now.
bool madeWithParents(const HostPath &folder);
