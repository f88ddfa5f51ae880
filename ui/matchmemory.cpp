#include "ui/matchmemory.h"

#include <QSettings>

namespace {

// A group per installation; its folder's bytes need not be text, and a group's name must not
// hold a separator.
QString groupOf(const HostPath &gameFolder)
{
    return QStringLiteral("installation-")
        + QString::fromLatin1(gameFolder.bytes().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Tarnwick/matches.ini in the user's configuration folder, at the group of an installation.
class Matches : public QSettings
{
public:
    explicit Matches(const HostPath &gameFolder)
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnwick"), QStringLiteral("matches"))
    {
        beginGroup(groupOf(gameFolder));
    }
};

} // namespace

MatchOptions MatchMemory::recalled(const HostPath &gameFolder)
{
    Matches settings(gameFolder);
    MatchOptions options;
    options.gameClass = settings.value(QStringLiteral("game")).toString();
    if (settings.contains(QStringLiteral("difficulty")))
        options.difficulty = settings.value(QStringLiteral("difficulty")).toInt();
    options.mutators = settings.value(QStringLiteral("mutators")).toStringList();
    options.listen = settings.value(QStringLiteral("listen")).toBool();
    return options;
}

void MatchMemory::keep(const HostPath &gameFolder, const MatchOptions &options)
{
    Matches settings(gameFolder);
    settings.setValue(QStringLiteral("game"), options.gameClass);
    if (options.difficulty)
        settings.setValue(QStringLiteral("difficulty"), *options.difficulty);
    settings.setValue(QStringLiteral("mutators"), options.mutators);
    settings.setValue(QStringLiteral("listen"), options.listen);
}
