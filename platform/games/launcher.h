#pragma once

#include "platform/games/desktophandler.h"
#include "platform/games/gameinstallations.h"
#include "platform/platform.h"

#include "platform/files/hostenvironment.h"

#include <QString>
#include <functional>

// Starts commands the Windows way: the first word names the program, looked up on the search
// path, and the rest of the line is handed over unchanged as its one argument, never through
// a shell. Where the system launcher "start.exe" is not on the path, the launcher stands in
// for it: the handler that the Wine prefix registers for the address's scheme, through Wine's
// own launcher, when it runs the installation to start; else the game itself (the
// installation that holds the folder shown), else
// the desktop's handler for the scheme (web addresses try the desktop first). No step waits
// for another program.
class Launcher
{
public:
    Launcher(HostEnvironment environment, HostPath winePrefix, DesktopHandlerLookup desktopHandler = desktopHandlerFor);

    // The installations the game may be started from, and the host folder the program shows:
    // the installation that holds it is started, else the one the program opened on.
    void setGames(GameInstallations games, std::function<HostPath()> shownFolder);

    // Returns once the program has been started. Throws PlatformError when nothing can be.
    void runCommand(const QString &commandLine, WindowMode windowMode) const;

    // The installation that holds the folder shown, else the one the program opened on; none
    // when there is none.
    const Installation *installationToStart() const;

    // What starts a program, in place of starting it detached: a dry run records it. Returns
    // whether the program started.
    using Starter = std::function<bool(const HostPath &program, const QList<QByteArray> &arguments,
                                       const HostEnvironment &environment, const HostPath &workingFolder)>;
    void setStarter(Starter starter) { m_starter = std::move(starter); }

private:
    HostPath findOnPath(const QByteArray &program) const;
    bool startDetached(const HostPath &program, const QList<QByteArray> &arguments,
                       const QList<QPair<QByteArray, QByteArray>> &variables = {}, const HostPath &workingFolder = {}) const;
    bool openThroughWine(const QString &scheme, const QString &address, WindowMode windowMode) const;
    bool openThroughDesktop(const QString &scheme, const QString &address) const;
    bool openThroughGame(const QString &address) const;
    const Installation *firstGame(const std::function<bool(const Installation &)> &rule) const;
    const Installation *gameOfPrefix() const;
    bool wineRegistersScheme(const QString &scheme) const;
    bool handlerStartsGameToStart(const QByteArray &registry, const QString &scheme) const;

    HostEnvironment m_environment;
    HostPath m_winePrefix;
    DesktopHandlerLookup m_desktopHandler;
    GameInstallations m_games;
    std::function<HostPath()> m_shownFolder;
    Starter m_starter;
};
