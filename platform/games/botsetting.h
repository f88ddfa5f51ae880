#pragma once

#include "platform/files/hostpath.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FileReplacement;
struct Installation;

// The number of bots is no option of a match's address: the game reads it from its settings
// file, as InitialBots of its death match, for every death-match kind. Bots join a listen
// server only with bMultiPlayerBots=True there too. A BotSetting is the change a start needs
// in the installation's active settings file, or why the file cannot take it.
class BotSetting
{
public:
    // The game's own default, where no settings file sets InitialBots.
    static constexpr int defaultBots = 4;

    static BotSetting of(const Installation &game, int bots, bool listen);
    // The bots the installation's game starts a death match with: InitialBots of its settings
    // file, else of the default that file is made from, else the game's default.
    static int current(const Installation &game);

    // The lines to set, "Key=Value"; none when the file says so already.
    const QList<QByteArray> &lines() const { return m_lines; }
    // The file changed, and the default it is first made from when it does not exist yet
    // (empty when it exists).
    const HostPath &file() const { return m_file; }
    const HostPath &madeFrom() const { return m_madeFrom; }
    // Which file cannot take the change, and why; empty when it can.
    const QString &whyNot() const { return m_whyNot; }

    // Writes the change: the file, as read now, with only those lines changed or added, put in
    // place in one step. Returns which file could not be written and why, or empty text.
    QString apply() const;

private:
    HostPath sourceFor(const FileReplacement &replacement) const;
    QByteArray changed(QByteArray text) const;

    QList<QByteArray> m_lines;
    HostPath m_file;
    HostPath m_madeFrom;
    QString m_whyNot;
};
