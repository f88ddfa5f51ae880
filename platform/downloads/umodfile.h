#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The file list of the game's own mod installer (.umod). Its last 20 bytes are a trailer: the
// magic number, where the list starts, the installer's total size, a version and a checksum.
// The list is a compact-index count and, per file, its name (a compact-index length, the bytes
// and a NUL), offset, size and flags. Every file named lies whole before the list.
struct UmodFile
{
    QByteArray name; // in UTF-8, with the installer's backslashes
    qint64 offset = 0;
    qint64 size = 0;
};

struct UmodDirectory
{
    QList<UmodFile> files;
    QString failure; // why the file is not a sound installer; empty when it is
};

namespace Umod {
constexpr quint32 magic = 0x9FE3C5A3;
constexpr qint64 trailerSize = 20;
// A list far longer than an installer of thousands of files needs is not read.
constexpr qint64 largestDirectory = 16 * 1024 * 1024;
} // namespace Umod

// Reads the list of an installer of `fileSize` bytes; `bytesAt(offset, length)` gives the
// file's bytes, fewer when it cannot. The checksum is not checked: the total size and every
// offset and size are.
UmodDirectory readUmodDirectory(qint64 fileSize, const std::function<QByteArray(qint64, qint64)> &bytesAt);

// The name as UTF-8: kept when it is UTF-8 already, else read as Windows-1252; nothing when it
// is neither (a byte that Windows-1252 leaves undefined, or a NUL).
std::optional<QByteArray> utf8NameOf(const QByteArray &name);
