#pragma once

#include "core/gametypes.h"
#include "core/mapwindow.h"
#include "platform/platformerror.h"

class Platform;

// The map folder and the game-type filters: which folder and pattern the views get, and the
// count text that goes with them.
class MapFolder
{
public:
    MapFolder(Platform &platform, MapWindow window);

    // Narrows the file view to one game type and shows how many maps it lists.
    void applyGameType(const GameType &type);
    // Asks for a new map folder and points both views at it.
    void changeMapFolder();

private:
    void tellFolderRefused(const QString &typed, PlatformError::Kind why);

    Platform &m_platform;
    MapWindow m_window;
};
