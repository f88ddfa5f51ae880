#pragma once

#include "platform/files/hostpath.h"

#include <QByteArray>
#include <QString>
#include <memory>

// A download's files one after another, as it holds them: an archive (zip, 7z, rar, tar,
// through libarchive), the game's mod installer (.umod), or one loose file of the game's.
class DownloadReader
{
public:
    enum class Kind { File, Folder, Link, HardLink, Device };
    enum class Format { Archive, ModInstaller, LooseFile };
    struct Entry
    {
        QByteArray name; // its path in the download, as stored
        Kind kind = Kind::File;
        qint64 size = -1; // as the download tells it; -1 when it does not
    };

    virtual ~DownloadReader() = default;
    // Opens the download; nothing, and `failure` told, when it is none Tarnwick can read.
    static std::unique_ptr<DownloadReader> open(const HostPath &file, QString &failure);

    virtual Format format() const = 0;
    // The next entry; false at the end, or on a failure, which `failure` then tells.
    virtual bool next(Entry &entry, QString &failure) = 0;
    // What copyTo() returns for an entry of more than its limit.
    static constexpr qint64 pastLimit = -2;
    // Writes the current entry's bytes to the open file `fd`, and no more than `limit` of them.
    // Returns how many it wrote, pastLimit, or -1 with `failure` told.
    virtual qint64 copyTo(int fd, qint64 limit, QString &failure) = 0;
    // How far into the download's own bytes reading has come.
    virtual qint64 position() const = 0;
};
