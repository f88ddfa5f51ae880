#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The path a download gives one of its files, taken apart into folders and a name, when it
// is a path that stays inside wherever it is unpacked: relative, with neither ".." nor a drive
// letter nor a network prefix, and every name one that Windows allows (the game's installations
// are Windows folders). Either separator separates; "." and empty names are passed over.
struct EntryPath
{
    QList<QByteArray> folders; // UTF-8
    QByteArray name;           // UTF-8; empty for a folder's own entry
    QString failure;           // why the path is refused; empty when it is not

    // Parses a path already in UTF-8.
    static EntryPath of(const QByteArray &utf8Path);
    // The extension of the name in lower case, without its dot.
    QByteArray extension() const;
};
