#pragma once

#include "platform/files/hostpath.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A file a download brought: put in place by its install, or found there already with the
// same bytes.
struct RecordedFile
{
    HostPath path;       // where it lies, the game's folders' links resolved
    QByteArray relative; // below the game folder ("Maps/DM-Foo.unr")
    qint64 size = 0;
    QByteArray sha256;   // in hexadecimal
    bool placed = false; // put there by this download's install

    friend bool operator==(const RecordedFile &, const RecordedFile &) = default;
};

struct RecordedDownload
{
    QString name;
    QDateTime time;
    QList<RecordedFile> files;
    QList<HostPath> folders; // made by its install, in the order they were made

    qsizetype placedCount() const;
    friend bool operator==(const RecordedDownload &, const RecordedDownload &) = default;
};

// What the downloads installed into one game folder put there, so that each can be listed and
// removed again: a JSON file of its own for each game folder in the data folder's "installed",
// replaced whole, in one step, at each change. A record that is damaged or missing reads as
// empty; a damaged one is logged.
class InstallRecord
{
public:
    InstallRecord(const HostPath &dataFolder, const HostPath &gameFolder);

    // Oldest first.
    QList<RecordedDownload> downloads() const;
    // Replaces the record. Returns why it could not, or empty text.
    QString write(const QList<RecordedDownload> &downloads) const;
    QString add(const RecordedDownload &download) const;
    // The newest recorded download that put the file in place.
    std::optional<RecordedDownload> placerOf(const HostPath &file) const;

    const HostPath &file() const { return m_file; }

private:
    HostPath m_file;
};
