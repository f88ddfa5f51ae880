#pragma once

#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/packageindex.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// What keeps a map from loading, as the game would meet it.
struct DependencyReport
{
    struct Missing
    {
        QByteArray package;
        QByteArray neededBy; // the package that needs it; empty when the map does
    };

    QList<Missing> missing;
    QList<QByteArray> lacking; // "GenFX.Flare3": an object the map takes that its package lacks
    QList<QByteArray> damaged; // packages found whose tables cannot be read
    QList<QByteArray> clashes; // names found with more than one extension

    bool willLoad() const { return missing.isEmpty() && lacking.isEmpty() && damaged.isEmpty() && clashes.isEmpty(); }
    // For a script: "ok", else "needs A B<-C", "lacks P.O", "damaged P", "clash P", those that
    // apply joined by "; ".
    QString field() const;
    // For a person, empty when the map will load: "needs Botpack (needed by MonsterHunt),
    // GenFX; lacks GenFX.Effects.Flare3; damaged package city; clash Lego".
    QString problem() const;
};

// Checks maps against one installation: each package a map needs is looked up where the game
// looks, each found package's own packages in turn (each read once, its tables only; a
// circle ends), and each object the map takes from a package among that package's objects.
// Packages' tables are kept by path, size and modification time.
class DependencyCheck
{
public:
    explicit DependencyCheck(PackageIndex index);

    // The map's imports, as the map reader gives them with MapReading::WithImports.
    DependencyReport check(const QList<PackageImport> &mapImports);
    PackageIndex &index() { return m_index; }

private:
    struct KeptTables
    {
        qint64 size;
        qint64 modified;
        int generation; // the index's refresh it was last found current in
        PackageTables tables;
        QHash<QByteArray, bool> objects; // each export's path, "group.object" in lower case
    };
    const KeptTables &tablesOf(const HostPath &file);

    PackageIndex m_index;
    QHash<HostPath, KeptTables> m_tables;
    // Folders and packages are looked at again for changes at most this often: a list of
    // thousands of maps is checked in one go.
    QElapsedTimer m_sinceRefresh;
    int m_generation = 0;
};

struct Installation;

// Checks maps against the installation whose game folder holds them, else the one the program
// starts with; a map outside every installation, or of one without a settings file, has no
// check.
class MapChecks
{
public:
    MapChecks(QList<Installation> installations, int startUp);
    ~MapChecks();

    // Nothing when no installation holds the map.
    std::optional<DependencyReport> check(const HostPath &map, const QList<PackageImport> &imports);

private:
    QList<Installation> m_installations;
    QList<HostPath> m_gameFolders; // as the system resolves them
    int m_startUp;
    QHash<int, std::optional<DependencyCheck>> m_checks; // nothing for a game without settings
};
