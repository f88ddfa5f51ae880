#pragma once

#include "core/mapwindow.h"

#include <QString>

class Platform;

// Where the game keeps its maps, decided once as the main window loads: the game's default
// place, else a drive the user types, else a search of drives C: to F:.
class StartUp
{
public:
    StartUp(Platform &platform, MapWindow window);

    // Everything after the window's own set-up: the resolution text, then the map folder.
    // Ends the program when no map file is found anywhere.
    void locateMaps();

    static const QString defaultProbe;
    static const QString defaultMapFolder;

private:
    bool openInstalledGame();
    bool tryTypedDrive();
    void searchDrives();
    void takeSearchResult();
    void showResolution();
    void showCount();
    QString openGameMapFolder(const QString &mapFolder);
    enum class FolderState { Readable, Missing, NotReady, Unreadable };
    FolderState folderState(const QString &folder);
    bool folderExists(const QString &folder);
    QString nearestExistingFolder(QString folder);

    Platform &m_platform;
    MapWindow m_window;
};
