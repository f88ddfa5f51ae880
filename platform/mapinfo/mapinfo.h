#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class ByteSource;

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
};

// Reads a map's information from the few byte ranges that hold it: the package's header and
// tables, the level's own object and the screenshot's largest picture. Whatever the bytes
// hold, it ends in time bounded by the file's size, allocates no more than the file's size,
// and checks every count, offset and index before using it.
MapInfo readMapInfo(ByteSource &source);
MapInfo readMapInfoFile(const QByteArray &hostPath);
