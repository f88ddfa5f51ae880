/*
 * Keeps one JSON file for each game folder, named by the SHA-1 hex of the folder's canonical path
 * under the data folder's "played". maps() reads and parses that file. change() reads every entry,
 * applies one edit, drops entries left at their defaults, and replaces the file whole. played and
 * setFavourite are the two edits built on it, and noteStarted wraps played for the user's data
 * folder.
 */
#include "platform/games/playrecord.h"

#include "platform/files/datafolder.h"
#include "platform/files/filereplacement.h"
#include "platform/games/installations.h"
#include "platform/games/logging.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>

namespace {

// Tens of thousands of maps fit in a few megabytes.
constexpr qint64 largestRecord = 64 * 1024 * 1024;

} // namespace

PlayRecord::PlayRecord(const HostPath &dataFolder, const HostPath &gameFolder)
{
    // Where the path has no canonical form, the path as given names the record, so a name is still
    // formed. Paths that resolve to the same folder share one record.
    const HostPath real = gameFolder.canonical().isEmpty() ? gameFolder : gameFolder.canonical();
    const QByteArray name = QCryptographicHash::hash(real.bytes(), QCryptographicHash::Sha1).toHex();
    m_file = dataFolder / "played" / QByteArray(name + ".json");
}

QHash<QString, PlayRecord::Map> PlayRecord::maps() const
{
    const FileRead read = m_file.readRegularFile(largestRecord);
    if (!read) {
        // A file that does not exist reads as empty without a warning, while any other failure,
        // including one past the size cap, is logged.
        if (read.failure != FileRead::Failure::CannotOpen || read.error != ENOENT)
            qCWarning(gamesLog).noquote() << "the record of played maps" << m_file.text() << "cannot be read:" << read.why(largestRecord);
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(gamesLog).noquote() << "the record of played maps" << m_file.text() << "is damaged; it is taken as empty";
        return {};
    }
    QHash<QString, Map> maps;
    const QJsonObject all = document.object().value(QStringLiteral("maps")).toObject();
    for (auto entry = all.constBegin(); entry != all.constEnd(); ++entry) {
        const QJsonObject map = entry.value().toObject();
        // Keys are lowered, so entries that differ only in case collapse, and the last one
        // iterated wins. A value that is not an object gives a default Map, and a date that fails
        // to parse stays invalid.
        maps.insert(keyOf(entry.key()), {map.value(QStringLiteral("favourite")).toBool(),
                                         QDateTime::fromString(map.value(QStringLiteral("lastPlayed")).toString(), Qt::ISODateWithMs)});
    }
    return maps;
}

template <typename Change>
QString PlayRecord::change(const QString &fileName, Change changed) const
{
    QHash<QString, Map> all = maps();
    // operator[] makes a default entry for a map not yet recorded.
    changed(all[keyOf(fileName)]);
    QJsonObject written;
    for (auto map = all.constBegin(); map != all.constEnd(); ++map) {
        QJsonObject entry;
        if (map->favourite)
            entry.insert(QStringLiteral("favourite"), true);
        if (map->lastPlayed.isValid())
            entry.insert(QStringLiteral("lastPlayed"), map->lastPlayed.toUTC().toString(Qt::ISODateWithMs));
        // An entry with no favourite and no valid date is left out, so clearing the favourite of a
        // map never played removes it from the file.
        if (!entry.isEmpty())
            written.insert(map.key(), entry);
    }
    if (!madeWithParents(m_file.parent()))
        return QStringLiteral("the folder %1 cannot be made").arg(m_file.parent().text());
    const QJsonDocument document(QJsonObject{{QStringLiteral("maps"), written}});
    // The result of the replacement, empty text on success, is returned as the reason.
    return FileReplacement(m_file, largestRecord).replace(document.toJson(QJsonDocument::Indented));
}

QString PlayRecord::played(const QString &fileName, const QDateTime &when) const
{
    return change(fileName, [&when](Map &map) { map.lastPlayed = when; });
}

void PlayRecord::noteStarted(const Installation *game, const QString &fileName)
{
    if (!game)
        return;
    // The record is kept in the user's data folder and stamped with the current UTC time.
    if (const QString why = PlayRecord(tarnwickDataFolder(), game->gameFolder).played(fileName, QDateTime::currentDateTimeUtc()); !why.isEmpty())
        qCWarning(gamesLog).noquote() << "the start of" << fileName << "was not recorded:" << why;
}

QString PlayRecord::setFavourite(const QString &fileName, bool favourite) const
{
    return change(fileName, [favourite](Map &map) { map.favourite = favourite; });
}
