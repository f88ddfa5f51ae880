#pragma once

#include "platform/files/hostpath.h"

#include <QDateTime>
#include <QHash>
#include <QString>

struct Installation;

// What the player did with each map of one installation: marked it a favourite, and when
// Tarnwick last started it. Kept as a JSON file of its own for each game folder in the data
// folder's "played", replaced whole at each change; maps go by file name, letter case
// ignored, as the game finds them. A record that is damaged or missing reads as empty; a
// damaged one is logged.
class PlayRecord
{
public:
    struct Map
    {
        bool favourite = false;
        QDateTime lastPlayed; // invalid: never started by Tarnwick
        friend bool operator==(const Map &, const Map &) = default;
    };

    PlayRecord(const HostPath &dataFolder, const HostPath &gameFolder);

    // By the file name in lower case.
    QHash<QString, Map> maps() const;
    // Each returns why the record could not be written, or empty text.
    QString played(const QString &fileName, const QDateTime &when) const;
    QString setFavourite(const QString &fileName, bool favourite) const;

    static QString keyOf(const QString &fileName) { return fileName.toLower(); }
    // Notes that Tarnwick started the map in that installation, now, in the user's record;
    // a record that cannot be written is logged, and the start stands.
    static void noteStarted(const Installation *game, const QString &fileName);
    const HostPath &file() const { return m_file; }

private:
    template <typename Change>
    QString change(const QString &fileName, Change changed) const;

    HostPath m_file;
};
