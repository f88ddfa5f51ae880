/*
 * Reads and changes the bot count and listen-server flag in the death match section of an
 * installation's settings file. of() checks that the file can be replaced and reads the active
 * file, or the defaults file when the active one does not exist yet, and checks that it parses. It
 * then keeps only the lines whose values differ from what the game would take. apply() reads that
 * source again, sets each kept line with GameSettings::withValue, and hands the text to
 * FileReplacement. A reason recorded by of() is returned by apply() without writing anything.
 */
#include "platform/games/botsetting.h"

#include "platform/files/filereplacement.h"
#include "platform/games/gamesettings.h"
#include "platform/games/installations.h"

namespace {

constexpr QByteArrayView deathMatch = "UnrealShare.DeathMatchGame";
constexpr QByteArrayView botsKey = "InitialBots";
constexpr QByteArrayView listenBotsKey = "bMultiPlayerBots";

QString whyNotFor(const HostPath &file, const QString &why)
{
    return file.text() + QStringLiteral(": ") + why;
}

// A death match's setting as the game takes it: from the settings file, else from the default
// it is made from; nothing when neither sets it.
class DeathMatchSettings
{
public:
    explicit DeathMatchSettings(const Installation &game)
    {
        const GameSettings::Files files = GameSettings::filesOf(game);
        // The active file comes first, so its value wins over the default's. A file that cannot be
        // read is skipped.
        for (const HostPath &file : {files.active, files.defaults}) {
            const FileRead read = file.readRegularFile(GameSettings::largestFile);
            if (read)
                m_files.append(GameSettings::parse(read.bytes));
        }
    }

    QByteArray value(QByteArrayView key) const
    {
        for (const GameSettings &settings : m_files) {
            // An empty value counts as unset, and the next file is asked.
            if (const QByteArray value = settings.value(deathMatch, key); !value.isEmpty())
                return value;
        }
        return {};
    }

    int bots() const
    {
        bool counted = false;
        // A value that is empty or not a number, such as "lots", gives defaultBots (4). "0" counts
        // as set.
        const int bots = value(botsKey).toInt(&counted);
        return counted ? bots : BotSetting::defaultBots;
    }

private:
    QList<GameSettings> m_files;
};

} // namespace

int BotSetting::current(const Installation &game)
{
    return DeathMatchSettings(game).bots();
}

BotSetting BotSetting::of(const Installation &game, int bots, bool listen)
{
    BotSetting setting;
    const GameSettings::Files files = GameSettings::filesOf(game);
    setting.m_file = files.active;
    // Only when the active file is missing does sourceFor read the defaults file.
    if (!files.active.exists())
        setting.m_madeFrom = files.defaults;
    const FileReplacement replacement(files.active, GameSettings::largestFile);
    if (const QString why = replacement.whyNot(); !why.isEmpty()) {
        setting.m_whyNot = whyNotFor(files.active, why);
        return setting;
    }
    const HostPath source = setting.sourceFor(replacement);
    const FileRead read = source.readRegularFile(GameSettings::largestFile);
    if (!read) {
        setting.m_whyNot = whyNotFor(source, read.why(GameSettings::largestFile));
        return setting;
    }
    if (const QString why = GameSettings::whyUnreadable(read.bytes); !why.isEmpty()) {
        setting.m_whyNot = whyNotFor(source, why);
        return setting;
    }
    // A value the game already takes, from the file or its default, is not written again.
    const DeathMatchSettings settings(game);
    if (settings.bots() != bots)
        setting.m_lines.append(botsKey.toByteArray() + '=' + QByteArray::number(bots));
    // The flag is written only with bots. It is compared ignoring case, so an existing "true"
    // already counts.
    if (listen && bots > 0 && settings.value(listenBotsKey).compare("True", Qt::CaseInsensitive) != 0)
        setting.m_lines.append(listenBotsKey.toByteArray() + "=True");
    // With nothing to write, no file is made from the defaults either.
    if (setting.m_lines.isEmpty())
        setting.m_madeFrom = {};
    return setting;
}

// The settings file as it stands, else the default the game first makes it from.
HostPath BotSetting::sourceFor(const FileReplacement &replacement) const
{
    return m_madeFrom.isEmpty() ? replacement.target() : m_madeFrom;
}

QByteArray BotSetting::changed(QByteArray text) const
{
    for (const QByteArray &line : m_lines) {
        // Lines come from of() and always hold '='. For example, "InitialBots=6" gives the key
        // InitialBots and the value 6.
        const qsizetype equals = line.indexOf('=');
        text = GameSettings::withValue(text, deathMatch, line.first(equals), line.sliced(equals + 1));
    }
    return text;
}

QString BotSetting::apply() const
{
    if (!m_whyNot.isEmpty())
        return m_whyNot;
    if (m_lines.isEmpty())
        return {};
    const FileReplacement replacement(m_file, GameSettings::largestFile);
    const HostPath source = sourceFor(replacement);
    // Reading again at apply time keeps any edits made to the file since of().
    const FileRead read = source.readRegularFile(GameSettings::largestFile);
    if (!read)
        return whyNotFor(source, read.why(GameSettings::largestFile));
    if (const QString why = replacement.replace(changed(read.bytes)); !why.isEmpty())
        return whyNotFor(m_file, why);
    return {};
}
