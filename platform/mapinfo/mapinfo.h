#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class ByteSource;

// An object a package takes from another package: its class's name, and its path from the
// package that holds it down to it ("GenFX", "Effects", "Flare3"). A package it needs is an
// import of the class "Package" whose path is its name alone.
struct PackageImport
{
    QByteArray className;
    QList<QByteArray> path;

    bool isPackage() const { return path.size() == 1 && className.compare("Package", Qt::CaseInsensitive) == 0; }
};

// What a package names of others and holds itself: its imports, and the path of each of its
// own objects below it ("Effects", "Flare3").
struct PackageTables
{
    bool readable = false;
    QString whyNot;
    QList<PackageImport> imports;
    QList<QList<QByteArray>> exports;
};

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
    QList<PackageImport> imports; // read with MapReading::WithImports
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
