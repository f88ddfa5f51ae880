#pragma once

#include "platform/games/gameinstallations.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/packageindex.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What keeps a map from loading, as the game would meet it.
struct DependencyReport
{
    struct Missing
    {
        QByteArray package;
        QByteArray neededBy; // the package that needs it; empty when the map does
    };

    // An object the map takes that the package the game loads lacks.
    struct Lacking
    {
        QByteArray object;     // "GenFX.Effects.Flare3"
        QByteArray comesFirst; // where a later file of the name holds it: the file loaded, "GenFX.u"

        bool operator==(const Lacking &) const = default;
    };

    QList<Missing> missing;
    QList<Lacking> lacking;
    QList<QByteArray> damaged; // packages found whose tables cannot be read

    bool willLoad() const { return missing.isEmpty() && lacking.isEmpty() && damaged.isEmpty(); }
    // For a script: "ok", else "needs A B<-C", "lacks P.O", "damaged P", those that apply
    // joined by "; ".
    QString field() const;
    // For a person, empty when the map will load: "needs Botpack (needed by MonsterHunt),
    // GenFX; lacks GenFX.Effects.Flare3 (GenFX.u comes first); damaged package city".
    QString problem() const;

private:
    QString describe(bool forAPerson) const;
};

// Checks maps against one installation: each package a map needs is looked up where the game
// looks, each found package's own packages in turn (each read once, its tables only; a circle
// ends), and each object the map takes from a package among that package's objects. The first
// file of a name in the game's search order is the package; another file of that name matters
// only when it holds what the first lacks, and is then named. What it learns of a package is
// kept until the package index or the package's file changes.
class DependencyCheck
{
public:
    explicit DependencyCheck(PackageIndex index);
    ~DependencyCheck();
    DependencyCheck(DependencyCheck &&) noexcept;
    DependencyCheck &operator=(DependencyCheck &&) noexcept;

    // What the map needs, as the map reader gives it with MapReading::WithImports.
    DependencyReport check(const PackageNeeds &needs);

private:
    struct Package;
    // Package names compare ignoring ASCII case, as the game compares them.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const
        {
            size_t hash = 14695981039346656037u;
            for (const char c : name)
                hash = (hash ^ size_t(quint8(c) | 0x20)) * 1099511628211u;
            return hash;
        }
    };
    struct SameName
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const
        {
            if (a.size() != b.size())
                return false;
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
            for (size_t i = 0; i < a.size(); ++i) {
                if (a[i] != b[i] && lower(a[i]) != lower(b[i]))
                    return false;
            }
            return true;
        }
    };
    Package &packageNamed(QByteArrayView name);
    QByteArray shadowingFile(Package &package, QByteArrayView object);

    PackageIndex m_index;
    // By name, letter case ignored; found without a copy of the name.
    std::unordered_map<std::string, std::unique_ptr<Package>, NameHash, SameName> m_packages;
    int m_checks = 0; // each check's number, for marking the packages it has seen
    std::vector<std::pair<Package *, const Package *>> m_met; // a check's packages, kept for the next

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
    // Each map against the installation that holds it, else the one the program opens on.
    explicit MapChecks(GameInstallations games);
    ~MapChecks();

    // Nothing when no installation holds the map.
    std::optional<DependencyReport> check(const HostPath &map, const PackageNeeds &needs);
    // Whether the game will find what the map needs, as the command line tells it: "ok", what
    // keeps it from loading, "unknown" when no installation holds it; empty for a file whose
    // tables cannot be read.
    QString loadField(const HostPath &map, const MapInfo &info);

private:
    GameInstallations m_games;
    std::map<QByteArray, std::optional<DependencyCheck>> m_checks; // by game folder; nothing for a game without settings
};
