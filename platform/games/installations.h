#pragma once

#include "platform/files/hostenvironment.h"
#include "platform/files/hostpath.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace YAML {
class Node;
}

// How a game installation is started with an address: the program and the arguments before
// the address, what it adds to the environment, and the folder it runs in; all as the host's
// bytes, since each may be a host path.
struct GameStart
{
    QByteArray program; // a bare name is looked up on the search path
    QList<QByteArray> arguments;
    QList<QPair<QByteArray, QByteArray>> environment;
    HostPath workingFolder;
};

// One installation of the game that a Linux player may have.
struct Installation
{
    enum class Source { WinePrefix, Lutris, Bottles, Heroic, Steam, Native };

    Source source = Source::WinePrefix;
    HostPath gameFolder;
    HostPath mapsFolder;
    HostPath prefix; // its Wine prefix; empty for a native game
    HostPath wine;   // the Wine its launcher runs the prefix with; empty: the one on the path
    // False where the prefix belongs to Proton (Steam, Heroic): the system's Wine must not
    // run in it.
    bool systemWineAllowed = true;
    GameStart start;
};

// Lists the installations it can see, in a fixed order: the prefix of $WINEPREFIX, ~/.wine,
// the prefixes and game folders of Lutris, Bottles and Heroic, Steam libraries, native
// builds. It reads the launchers' own files and nothing else; a file it cannot read or
// understand, or one far larger than a launcher writes, is passed over.
class InstallationFinder
{
public:
    explicit InstallationFinder(const HostEnvironment &environment);

    QList<Installation> find() const;
    // How many folders the last find() listed to look for a name ignoring letter case.
    int foldersListed() const { return m_folderNames ? m_folderNames->listings() : 0; }

private:
    bool budgetSpent() const;
    bool budgetSpentWithin(const HostPath &file) const;
    QByteArray readLauncherFile(const HostPath &path, qint64 cap) const;
    std::optional<YAML::Node> readYaml(const HostPath &path) const;
    QJsonObject readJsonObject(const HostPath &path) const;
    HostPath expandedHome(const QString &path) const;
    QList<HostPath> bottlesOf(const HostPath &data) const;
    void addPrefixGames(QList<Installation> &found, const HostPath &prefix, Installation::Source source,
                        const HostPath &wine) const;
    void addLutris(QList<Installation> &found) const;
    void addBottles(QList<Installation> &found) const;
    void addHeroic(QList<Installation> &found) const;
    void addSteam(QList<Installation> &found) const;
    void addNative(QList<Installation> &found) const;

    HostPath m_home;
    HostPath m_dataHome;
    HostPath m_configHome;
    HostPath m_winePrefix;

    // The finder runs at every start, which waits for it: whatever the home holds, it reads
    // no more than this, and passes over what is left when the time is spent.
    static constexpr std::chrono::milliseconds timeBudget{500};
    static constexpr qint64 byteBudget = 48 * 1024 * 1024;
    mutable QElapsedTimer m_clock;
    mutable qint64 m_bytesRead = 0;
    // The folders searched for a name in letter case, each listed once a search.
    mutable std::unique_ptr<KeptFolderNames> m_folderNames;
};

// The installation a folder is by its layout alone: a native build, or a Windows build (its
// System folder with Unreal.exe or the game's settings file, and Maps), started through Wine in
// the given prefix when the folder lies in it, else in Wine's own. Nothing for any other folder.
std::optional<Installation> installationLaidOutAt(const HostPath &folder, const HostPath &winePrefix);

// The first of the installations' Wine prefixes; empty when none has one.
HostPath firstPrefix(const QList<Installation> &installations);


