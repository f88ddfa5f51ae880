#pragma once

#include "core/mapwindow.h"
#include "platform/matchoptions.h"

#include <QString>
#include <functional>

class Platform;

// What starting the game on a map asks of the machine, in this order: the match's bots written
// to the game's settings (why they cannot be, or empty text), the command run (throwing
// PlatformError when nothing can run it), and the start noted for the player.
struct MatchStarter
{
    std::function<QString(const MatchOptions &options)> prepare;
    std::function<void(const QString &command)> run;
    std::function<void(const QString &fileName)> started;
};

// How a start ended; `detail` is the settings' reason, or the command nothing could run.
struct MatchStart
{
    enum class Result { Started, NameRefused, SettingsRefused, NothingRuns };
    Result result;
    QString detail;
};

// Starts the game on the map as a match, for the window and the command line alike: a name the
// game's handler cannot take quoted is refused; the bots go first, and a settings file that
// cannot take them starts nothing; a plain start leaves the settings as they are.
MatchStart startMatchWith(const MatchStarter &starter, const QString &fileName, const MatchOptions &options);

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
