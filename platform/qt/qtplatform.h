#pragma once

#include "platform/games/gamecatalog.h"

#include "platform/qt/enumeratingplatform.h"
#include "platform/files/filesystem.h"
#include "platform/games/launcher.h"
#include "platform/mapinfo/mapinfostore.h"
#include "platform/qt/paintpacer.h"
#include "platform/platform.h"

#include "platform/twips.h"

#include <memory>

// Chooses the event loop before the application object exists. The search pumps events after
// every folder, and Qt's own loop costs a third less per pump than the GLib one.
void chooseEventLoop();

// Owns the file system, as a base listed first, so that it exists before the enumeration
// built on it.
struct FileSystemOwner
{
    explicit FileSystemOwner(DriveTable drives) : m_fileSystem(std::move(drives)) {}
    FileSystem m_fileSystem;
};

// The platform services on Qt and Linux.
class QtPlatform : private FileSystemOwner, public EnumeratingPlatform
{
public:
    // Programs are started with the environment the user started the program with, not with
    // the settings the program makes for Qt in its own.
    explicit QtPlatform(DriveTable drives, QList<Installation> installations = {},
                        const HostEnvironment &userEnvironment = HostEnvironment::ofProcess());
    QtPlatform(DriveTable drives, GameInstallations games, const HostEnvironment &userEnvironment);

    // Where the program's views are, as a Windows path: the launcher starts the installation
    // that holds that folder.
    void setShownFolder(std::function<QString()> windowsFolder);

    FileSystem &fileSystem() { return m_fileSystem; }
    // The installation a start would start: the one that holds the folder shown, else the
    // start-up one; none when there is none.
    const Installation *installationToStart() const;
    // Whether the game will find what a map needs, checked against the installation that holds
    // the map, else the start-up one; for the map list's store.
    MapInfoStore::LoadCheck loadCheck() const;
    // The game types and mutators a match may start with, in the installation a start would
    // start, and the bots its settings start a death match with.
    GameCatalog matchCatalog() const;
    int installedBots() const;

    Answer showMessage(const QString &prompt, MessageStyle style, const QString &title) override;
    QString askText(const QString &prompt, const QString &title) override;
    void runCommand(const QString &commandLine, WindowMode windowMode) override;
    QString prepareMatch(const MatchOptions &options) override;
    void pumpEvents() override;
    ScreenMetrics screen() const override;
    void setPointer(Pointer pointer) override;
    [[noreturn]] void endProgram() override;
    QString installedMapFolder() const override;
    void searchBegins(const QString &subfolders) override;
    void searchEnds() override;
    // Noted in the user's record of the installation the game was started in.
    void mapStarted(const QString &fileName) override;
    // Whether a search through folders is under way: it pumps the window's events as it goes.
    bool isSearching() const { return m_searching; }

    // The folders "Find Map" lists: the one shown and those of its installation's maps.
    QList<HostPath> mapFoldersToFind() const;

private:
    HostPath shownHostFolder() const;
    const Installation *startUpInstallation() const;

    Launcher m_launcher;
    GameInstallations m_games;
    std::function<QString()> m_shownFolder;
    std::unique_ptr<PaintPacer> m_painting;
    bool m_hourglass = false;
    bool m_searching = false;
};
