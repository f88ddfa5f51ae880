/*
 * Carries out --play. Play resolves the map path, has the Launcher find the installation to start,
 * and turns the request's text options into checked MatchOptions. It then starts the match the way
 * the window does, or, for a dry run, replaces the launcher's starter with one that only prints.
 * Each check stops at the first problem: status 2 for a bad option value, 1 for anything else. The
 * constructor sets the launcher's games before run asks it for an installation.
 */
#include "app/playcommand.h"

#include "app/hostargument.h"
#include "core/maplauncher.h"
#include "platform/files/drivetable.h"
#include "platform/games/botsetting.h"
#include "platform/games/gamecatalog.h"
#include "platform/games/installations.h"
#include "platform/games/launcher.h"
#include "platform/games/playrecord.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/classancestry.h"
#include "platform/platformerror.h"

#include <QDir>
#include <cstdio>
#include <optional>

namespace {

// Exit statuses: failure is for a problem with the map, the game or its start; usage is for a bad
// option value and adds a pointer to --help.
constexpr int failure = 1;
constexpr int usage = 2;

void printBytes(FILE *out, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fputc('\n', out);
}

// Returns the status it was given, so callers can write return tell(...).
int tell(int status, const QString &text)
{
    printBytes(stderr, QByteArray("tarnwick: ") + text.toUtf8());
    if (status == usage)
        std::fputs("Try 'tarnwick --help' for more information.\n", stderr);
    return status;
}

// A whole number within the bounds, or nothing.
std::optional<int> numberWithin(const QString &text, int lowest, int highest)
{
    // toInt refuses text with letters or a fraction, so "2.5" or "two" gives nothing. Both bounds
    // are inclusive: with 0 and 3, the value 3 is accepted and 4 is refused.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (!isNumber || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// The class as the installation lists it, or empty text.
QString listed(const QList<GameClass> &classes, const QString &name)
{
    // Returns the name as the catalog holds it, not as it was given.
    const std::optional<GameClass> found = GameCatalog::find(classes, name);
    return found ? found->name : QString();
}

class Play
{
public:
    // m_request is a reference, so the request must outlive this Play. Members are built in
    // declaration order: m_games from m_environment, then m_launcher from both.
    explicit Play(const PlayRequest &request)
        : m_request(request)
        , m_environment(HostEnvironment::ofProcess())
        , m_games(GameInstallations::ofProcess(m_environment))
        , m_map(hostPathOfArgument(request.file).resolved())
        , m_launcher(m_environment, m_games.winePrefix())
    {
        // The installation that holds the map, as for the window's folder shown.
        const HostPath folder = m_map.parent();
        // The lambda captures the map's folder by value, so it stays valid after the constructor
        // returns.
        m_launcher.setGames(m_games, [folder] { return folder; });
    }

    int run()
    {
        const QString fileName = HostNames::toText(m_map.fileName());
        // The map is checked first, so a missing file or a bad name is reported before any option
        // is.
        if (!m_map.isFile())
            return tell(failure, HostNames::toText(m_request.file) + QStringLiteral(": not a file"));
        if (!MapLauncher::fitsAQuotedTemplate(fileName))
            return tell(failure, fileName + QStringLiteral(": the name holds a character Windows does not allow in names"));
        // May be null. The options are then read against an empty GameCatalog, and --bots is
        // refused below.
        const Installation *game = m_launcher.installationToStart();
        if (const int status = readOptions(game); status != 0)
            return status;
        std::optional<BotSetting> bots;
        if (m_options.bots) {
            if (!game)
                return tell(failure, QStringLiteral("no installation of the game holds the settings for the bots"));
            // BotSetting gives its own refusal through whyNot; an empty reason means the setting
            // can be used.
            bots = BotSetting::of(*game, *m_options.bots, m_options.listen);
            if (!bots->whyNot().isEmpty())
                return tell(failure, bots->whyNot());
        }
        // A dry run builds the same map command a real start would use, but only prints it.
        return m_request.dryRun ? dryRun(MapLauncher::mapCommand(fileName, m_options), bots) : start(fileName, bots);
    }

private:
    // The game type is read before the bots, because their check depends on it. For example,
    // --bots 4 without --game is checked against the map's own default game type.
    int readOptions(const Installation *game)
    {
        const GameCatalog catalog = game ? gameCatalogOf(*game) : GameCatalog();
        if (m_request.game) {
            m_options.gameClass = listed(catalog.gameTypes(), *m_request.game);
            if (m_options.gameClass.isEmpty())
                return tell(usage, QStringLiteral("the installation lists no game type \"%1\"").arg(*m_request.game));
        }
        if (m_request.mutators) {
            if (const int status = readMutators(catalog, *m_request.mutators); status != 0)
                return status;
        }
        if (m_request.difficulty) {
            // The hardest difficulty allowed depends on whether the catalog reports the community
            // patch.
            const int hardest = catalog.isCommunityPatch() ? MatchLimits::hardestPatched : MatchLimits::hardestStock;
            m_options.difficulty = numberWithin(*m_request.difficulty, 0, hardest);
            if (!m_options.difficulty)
                return tell(usage, QStringLiteral("--difficulty takes 0 to %1, not \"%2\"").arg(hardest).arg(*m_request.difficulty));
        }
        if (m_request.bots) {
            m_options.bots = numberWithin(*m_request.bots, 0, MatchLimits::mostBots);
            if (!m_options.bots)
                return tell(usage, QStringLiteral("--bots takes 0 to %1, not \"%2\"").arg(MatchLimits::mostBots).arg(*m_request.bots));
            // With no --game, the map file is read for its own game type, which may be empty.
            const QString type = m_options.gameClass.isEmpty() ? mapGameType() : m_options.gameClass;
            if (const QString why = whyNoBots(catalog.botsOf(type)); !why.isEmpty())
                return tell(usage, QStringLiteral("--bots does not apply to %1. %2").arg(type, why));
        }
        m_options.listen = m_request.listen;
        return 0;
    }

    // Each mutator once, the first time it is named, letter case ignored: the game would run
    // one named twice twice.
    int readMutators(const GameCatalog &catalog, const QString &given)
    {
        // Empty pieces are skipped, so "A,,B" names two mutators, and "," names none and is
        // refused.
        const QStringList names = given.split(u',', Qt::SkipEmptyParts);
        if (names.isEmpty())
            return tell(usage, QStringLiteral("--mutators takes classes separated by commas, not \"%1\"").arg(given));
        for (const QString &mutator : names) {
            // Surrounding spaces are trimmed, so "A, B" finds B; the first unlisted name stops the
            // whole command.
            const QString name = listed(catalog.mutators(), mutator.trimmed());
            if (name.isEmpty())
                return tell(usage, QStringLiteral("the installation lists no mutator \"%1\"").arg(mutator.trimmed()));
            if (!m_options.mutators.contains(name, Qt::CaseInsensitive))
                m_options.mutators << name;
        }
        return 0;
    }

    // The game type the map starts with when none is asked for; empty when it names none.
    QString mapGameType() const
    {
        return readMapInfoFile(m_map.bytes(), MapReading::WithImports).defaultGameType;
    }

    // The program, its folder and each argument, one a line; then each line the settings file
    // would take.
    int dryRun(const QString &command, const std::optional<BotSetting> &bots)
    {
        // The replacement starter prints the program, the folder (the current one when none is
        // given) and each argument, and reports success without starting anything.
        m_launcher.setStarter([](const HostPath &program, const QList<QByteArray> &arguments, const HostEnvironment &,
                                 const HostPath &folder) {
            printBytes(stdout, program.bytes());
            printBytes(stdout, folder.isEmpty() ? HostPath::currentFolder().bytes() : folder.bytes());
            for (const QByteArray &argument : arguments)
                printBytes(stdout, argument);
            return true;
        });
        // launch goes through runCommand as a real start does, so a command that nothing can start
        // fails the dry run too.
        if (const int status = launch(command); status != 0)
            return status;
        // The settings lines come after the command, each prefixed with the settings file's path,
        // and the made-from line first.
        if (bots && !bots->lines().isEmpty()) {
            if (!bots->madeFrom().isEmpty())
                printBytes(stdout, bots->file().bytes() + ": made from " + bots->madeFrom().bytes());
            for (const QByteArray &line : bots->lines())
                printBytes(stdout, bots->file().bytes() + ": " + line);
        }
        return 0;
    }

    // As the window's dialog starts a match: the bots first, then the game, then the record.
    int start(const QString &fileName, const std::optional<BotSetting> &bots)
    {
        // bots is captured by reference and stays valid for the whole startMatchWith call. Without
        // bots the first step returns empty text.
        const MatchStarter starter{[&bots](const MatchOptions &) { return bots ? bots->apply() : QString(); },
                                   [this](const QString &command) { m_launcher.runCommand(command, WindowMode::ShowMinimized); },
                                   [this](const QString &map) { PlayRecord::noteStarted(m_launcher.installationToStart(), map); }};
        const MatchStart started = startMatchWith(starter, fileName, m_options);
        switch (started.result) {
        case MatchStart::Result::Started:
            return 0;
        case MatchStart::Result::NameRefused:
            return tell(failure, fileName + QStringLiteral(": the name holds a character Windows does not allow in names"));
        case MatchStart::Result::SettingsRefused:
            return tell(failure, started.detail);
        case MatchStart::Result::NothingRuns:
            return tell(failure, QStringLiteral("nothing can start \"%1\"").arg(started.detail));
        }
        // Reached only for a result outside the four cases named above.
        return tell(failure, QStringLiteral("the game did not start"));
    }

    // Through the routes the window starts the game by, minimized as it starts it.
    int launch(const QString &command)
    {
        // Only a PlatformError becomes status 1 here; any other exception passes on to the caller.
        try {
            m_launcher.runCommand(command, WindowMode::ShowMinimized);
        } catch (const PlatformError &) {
            return tell(failure, QStringLiteral("nothing can start \"%1\"").arg(command));
        }
        return 0;
    }

    // Refers to the caller's request rather than copying it.
    const PlayRequest &m_request;
    HostEnvironment m_environment;
    GameInstallations m_games;
    HostPath m_map;
    Launcher m_launcher;
    // Filled by readOptions, then read by the map command and by startMatchWith.
    MatchOptions m_options;
};

} // namespace

int playFromCommandLine(const PlayRequest &request)
{
    // The request outlives this temporary Play, as its reference member needs.
    return Play(request).run();
}
