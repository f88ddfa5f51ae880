#pragma once

#include "core/mapwindow.h"
#include "platform/matchoptions.h"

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
    // Starts the map of that name, as a double click on it does.
    void launchMap(const QString &fileName);
    // Starts the selected map as a match set up with options: its bots go to the game's
    // settings first, and a settings file that cannot take them is told, and nothing starts.
    void startMatch(const MatchOptions &options);
    // The same for the map of that name.
    void startMatchOn(const QString &fileName, const MatchOptions &options);
    void openWebSite();

    // The address's options follow the map's name in its one argument.
    static QString mapCommand(const QString &fileName, const MatchOptions &options = {});
    // "?Game=Package.Class?Difficulty=N?Mutator=A,B?Listen", each only when set.
    static QString addressOptions(const MatchOptions &options);
    // Whether the name can be handed to the game's handler at all (see the template below).
    static bool fitsAQuotedTemplate(const QString &fileName);
    static QString webCommand();

private:
    void start(const QString &fileName, const MatchOptions &options);
    void tellUser(const QString &text, const QString &title);

    Platform &m_platform;
    MapWindow m_window;
};
