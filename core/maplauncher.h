#pragma once

#include "core/mapwindow.h"

#include <QString>

class Platform;

// Starts the game on the selected map, and opens the community web site, through the
// system's launcher.
class MapLauncher
{
public:
    enum class EntryPoint { PlayButton, DoubleClick, MenuEntry };

    static const QString webSiteHost;

    MapLauncher(Platform &platform, MapWindow window);

    void launchSelectedMap(EntryPoint entry);
    void openWebSite();

    static QString mapCommand(const QString &fileName);
    static QString webCommand();

private:
    void tellUser(const QString &text, const QString &title);

    Platform &m_platform;
    MapWindow m_window;
};
