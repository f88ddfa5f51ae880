#pragma once

#include "platform/files/hostpath.h"

#include <QString>

// A file of the player's replaced in one step: its new bytes go to a new file in the same
// folder, are flushed to the disk, take the old file's mode, and the new file is renamed over
// the old, with the old file's owner and group where this user may give them. Whatever fails on
// the way, the old file keeps every byte and nothing is left behind. A link is followed: the
// file it names is replaced, or made where it does not exist yet, and the link stays.
class FileReplacement
{
public:
    // The file to replace: `file`, or the file a link there names. `cap` bounds the size of
    // a file that may be replaced.
    FileReplacement(const HostPath &file, qint64 cap);

    // The file that will be replaced, every link followed.
    const HostPath &target() const { return m_target; }
    // Why the file may not be replaced, or empty when it may: it is not a regular file, it is
    // larger than the cap, it or its folder cannot be written. A file that does not exist yet
    // may be made when its folder can be written.
    QString whyNot() const;
    // The file's bytes now; what whyNot() says when they cannot be read.
    FileRead read() const;
    // Writes the bytes in the file's place. Returns why it could not, or empty text.
    QString replace(QByteArrayView bytes) const;

private:
    HostPath m_target;
    qint64 m_cap;
};

// Writes every byte at the file's position; false, with errno, when the file takes no more.
bool writeAll(int fd, QByteArrayView bytes);

// Renames, but never over a file: where the file system cannot promise that in one step, a
// link and an unlink do. False, with errno, when it could not.
bool renameWithoutReplacing(const HostPath &from, const HostPath &to);

// Makes the folder's entries durable, so that a crash after a rename into it finds the new
// file and not an empty name.
void flushFolder(const HostPath &folder);
