#pragma once

#include "platform/files/hostpath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <utility>

struct Installation;

// The game's settings file (Unreal.ini and its kin) as the game reads it: sections and keys
// without regard to case, every value of a repeated key kept in order, the last one the value
// that counts. Values are the file's bytes: a path in them need not be text. A file the game
// wrote in UTF-16 (it does when a value holds a character beyond one byte) gives its values in
// UTF-8.
class GameSettings
{
public:
    // The game writes a settings file of some tens of kilobytes; one far larger is not its own,
    // and is neither read nor written.
    static constexpr qint64 largestFile = 1024 * 1024;

    static GameSettings parse(QByteArrayView text);
    // The file the installation's game reads at start: System/Unreal.ini under Windows and
    // Wine, the native build's UnrealLinux.ini beside its program; before the game's first
    // start only its default (Default.ini, DefaultLinux.ini) exists, and that is read.
    static GameSettings ofInstallation(const Installation &game);

    // The last value of the key; empty when there is none.
    QByteArray value(QByteArrayView section, QByteArrayView key) const;
    // A list: the entries "Key[n]=" in the order of n, then each "Key=" in the file's order.
    QList<QByteArray> list(QByteArrayView section, QByteArrayView key) const;
    // Every key of the section as written, with its value, in the file's order.
    QList<std::pair<QByteArray, QByteArray>> entries(QByteArrayView section) const;
    // The file read; empty when there was none.
    const HostPath &file() const { return m_file; }

    // The text with the last "Key=" line of the section given the value, and every other byte
    // as it was: comments, blank lines, order, letter case, line endings, a byte-order mark,
    // the blanks around the value. A missing key is added after the last line of the section's
    // last block, a missing section at the end, each with the file's own line ending.
    // A file in UTF-16 is edited in UTF-16, every other code unit kept.
    static QByteArray withValue(QByteArrayView text, QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Why a file's text cannot be read or written: UTF-16 of an odd length, whose characters
    // cannot be told. Empty text when it can. Such a file reads as holding nothing.
    static QString whyUnreadable(QByteArrayView text);

    // The installation's settings file and the default the game first makes it from, by
    // their names in its program folder: Unreal.ini and Default.ini under Windows and Wine,
    // UnrealLinux.ini and DefaultLinux.ini natively. Either may not exist.
    struct Files
    {
        HostPath active;
        HostPath defaults;
    };
    static Files filesOf(const Installation &game);

private:
    struct Entry
    {
        QByteArray section; // lower case
        QByteArray key;     // lower case, without an index
        QByteArray written; // the key as the file writes it
        int index;          // n of "Key[n]", or -1
        QByteArray value;
    };
    QList<Entry> m_entries;
    HostPath m_file;
};

// The folder of the installation's program, from which the settings' relative paths start:
// System under Windows and Wine, the native program's own folder.
HostPath programFolderOf(const Installation &game);
