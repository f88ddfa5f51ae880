#pragma once

#include "platform/files/hostpath.h"
#include "platform/matchoptions.h"

// The choices of the last match started on each installation, kept with Qt's settings in the
// user's configuration folder (Tarnwick/matches.ini), by the installation's game folder. The
// bots are not among them: the installation's settings file keeps them, and the game's own
// menus change them there too.
namespace MatchMemory {

MatchOptions recalled(const HostPath &gameFolder);
void keep(const HostPath &gameFolder, const MatchOptions &options);

} // namespace MatchMemory
