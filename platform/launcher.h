#pragma once

#include "desktophandler.h"

#include <QProcessEnvironment>
#include <QString>

// Starts commands the Windows way: the first word names the program, looked up on the search
// path, and the rest of the line is handed over unchanged as its one argument, never through
// a shell. Where the system launcher "start.exe" is not on the path, the launcher stands in
// for it: the handler that the Wine prefix registers for the address's scheme, through Wine's
// own launcher, else the desktop's handler for the scheme (web addresses try the desktop first).
// No step waits for another program.
class Launcher
{
public:
    Launcher(QProcessEnvironment environment, QString winePrefix,
             DesktopHandlerLookup desktopHandler = desktopHandlerFor);

    // Returns once the program has been started. Throws PlatformError when nothing can be.
    void runCommand(const QString &commandLine, int windowMode) const;

private:
    QString findOnPath(const QString &program) const;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment) const;
    bool openThroughWine(const QString &scheme, const QString &address, int windowMode) const;
    bool openThroughDesktop(const QString &scheme, const QString &address) const;
    bool wineRegistersScheme(const QString &scheme) const;

    QProcessEnvironment m_environment;
    QString m_winePrefix;
    DesktopHandlerLookup m_desktopHandler;
};
