#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class ByteSource;

// What a package needs of others, as dotted paths one to a line: the packages it imports
// ("GenFX"), and the objects it takes from them, from the package down ("GenFX.Effects.Flare3").
// Kept as two texts, not as lists: a map names some hundred, and thousands of maps are read.
struct PackageNeeds
{
    QByteArray packages;
    QByteArray objects;

    bool isEmpty() const { return packages.isEmpty() && objects.isEmpty(); }
};

// What a package needs of others, and the objects it holds: each one's dotted path below the
// package ("Effects.Flare3"), one to a line.
struct PackageTables
{
    bool readable = false;
    QString whyNot;
    PackageNeeds needs;
    QByteArray objects;
};

// A class a package defines and the class it derives from, as its export table tells:
// "UPakGame" derives from "DeathMatchGame" of the package itself, or from
// "UnrealShare.DeathMatchGame" of another; its parent is empty when it derives from none.
struct PackageClass
{
    QByteArray name;
    QByteArray parent;
    bool parentIsOwn = false; // the parent is the package's own, named below the package
};

struct PackageClasses
{
    bool readable = false;
    QString whyNot;
    QList<PackageClass> classes;
};

// Calls path(line) for each line of a list of dotted paths.
template <typename Path>
void forEachPath(QByteArrayView list, Path path)
{
    while (!list.isEmpty()) {
        const qsizetype end = list.indexOf('\n');
        path(list.first(end < 0 ? list.size() : end));
        list = end < 0 ? QByteArrayView() : list.sliced(end + 1);
    }
}

// What a map file tells of its level, as its author set it. Every text may be empty: a map
// stores only what differs from the defaults.
struct MapInfo
{
    bool readable = false;
    QString whyNot; // when not readable: why the file gives no information

    QString title;
    QString author;
    QString idealPlayerCount; // free text: "4-10", "Up to 6"
    QString enterText;
    QImage screenshot; // null when the map has none we can show
    PackageNeeds needs; // read with MapReading::WithImports
    // The game type the level starts with when none is asked for, "Package.Class" as the map
    // names it; read with MapReading::WithImports, and empty when the map names none.
    QString defaultGameType;
    // What would keep the game from loading the map, as a check of its imports found it
    // ("needs Botpack"); empty when it will load, or was not checked.
    QString loadProblem;
};

enum class MapReading { Information, WithImports };

// Reads a map's information from the few byte ranges that hold it: the package's header and
// tables, the level's own object and the screenshot's largest picture. Whatever the bytes
// hold, it ends in time bounded by the file's size, allocates no more than the file's size,
// and checks every count, offset and index before using it.
MapInfo readMapInfo(ByteSource &source, MapReading reading = MapReading::Information);
MapInfo readMapInfoFile(const QByteArray &hostPath, MapReading reading = MapReading::Information);

// Reads a package's tables alone, through the same bounded reader: what it imports and the
// objects it holds.
PackageTables readPackageTables(ByteSource &source);
PackageTables readPackageTablesFile(const QByteArray &hostPath);

// Reads the classes a package defines at its top, through the same bounded reader.
PackageClasses readPackageClassesFile(const QByteArray &hostPath);
