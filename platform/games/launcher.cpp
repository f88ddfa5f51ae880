#include "platform/games/launcher.h"

#include "platform/games/desktophandler.h"
#include "platform/games/logging.h"
#include "platform/files/hostnames.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "platform/games/registry.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString systemLauncher = QStringLiteral("start.exe");

// The scheme of an address such as "unreal://DM-Deck16.unr", or empty text for no address.
QString schemeOf(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(address);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

[[noreturn]] void cannotStart(const QString &commandLine)
{
    throw PlatformError(PlatformError::Kind::Refused, QStringLiteral("Cannot start \"%1\"").arg(commandLine));
}

} // namespace

Launcher::Launcher(QProcessEnvironment environment, QString winePrefix, DesktopHandlerLookup desktopHandler)
    : m_environment(std::move(environment))
    , m_winePrefix(std::move(winePrefix))
    , m_desktopHandler(std::move(desktopHandler))
{
}

QString Launcher::findOnPath(const QString &program) const
{
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QStringList folders = m_environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, folders);
}

void Launcher::setGames(QList<Installation> games, std::function<QString()> shownFolder)
{
    m_games = std::move(games);
    m_shownFolder = std::move(shownFolder);
}

bool Launcher::startDetached(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment, const QString &workingFolder) const
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    // The started program inherits no pipe of ours: nothing here waits for it to finish.
    process.setStandardInputFile(QProcess::nullDevice());
    const bool started = process.startDetached();
    qCDebug(launchLog) << (started ? "started" : "could not start") << program << arguments << "in" << workingFolder;
    return started;
}

void Launcher::runCommand(const QString &commandLine, WindowMode windowMode) const
{
    const qsizetype blank = commandLine.indexOf(u' ');
    const QString program = blank < 0 ? commandLine : commandLine.left(blank);
    const QStringList arguments = blank < 0 ? QStringList() : QStringList{commandLine.mid(blank + 1)};
    if (program.isEmpty())
        cannotStart(commandLine);

    const QString found = findOnPath(program);
    if (!found.isEmpty()) {
        if (!startDetached(found, arguments, m_environment))
            cannotStart(commandLine);
        return;
    }

    if (program.compare(systemLauncher, Qt::CaseInsensitive) != 0 || arguments.isEmpty())
        cannotStart(commandLine);
    const QString &address = arguments.first();
    const QString scheme = schemeOf(address);
    if (scheme.isEmpty())
        cannotStart(commandLine);

    qCDebug(launchLog) << "no" << program << "on the path: standing in for it with" << address;
    const bool opened = isWebScheme(scheme)
        ? openThroughDesktop(scheme, address) || openThroughWine(scheme, address, windowMode)
        : openThroughWine(scheme, address, windowMode) || openThroughGame(address)
            || openThroughDesktop(scheme, address);
    if (!opened)
        cannotStart(commandLine);
}

bool Launcher::wineRegistersScheme(const QString &scheme) const
{
    return WineRegistry::registersScheme(WineRegistry::read(m_winePrefix), scheme);
}

bool Launcher::openThroughWine(const QString &scheme, const QString &address, WindowMode windowMode) const
{
    if (m_winePrefix.isEmpty())
        return false;
    // The prefix runs with the Wine its launcher records; Proton's prefixes never with the
    // system's.
    const Installation *owner = gameOfPrefix();
    if (owner && !owner->systemWineAllowed)
        return false;
    const QString wine = findOnPath(owner && !owner->wine.isEmpty() ? owner->wine : QStringLiteral("wine"));
    if (wine.isEmpty() || !wineRegistersScheme(scheme))
        return false;

    QProcessEnvironment environment = m_environment;
    // Where the user's environment names the prefix already, its bytes go on unchanged: they
    // need not be UTF-8.
    const bool alreadyNamed = environment.contains(QStringLiteral("WINEPREFIX"))
        && qgetenv("WINEPREFIX") == HostNames::toBytes(m_winePrefix);
    if (!alreadyNamed)
        environment.insert(QStringLiteral("WINEPREFIX"), m_winePrefix);
    QStringList arguments{QStringLiteral("start")};
    if (windowMode == WindowMode::ShowMinimized)
        arguments << QStringLiteral("/min");
    arguments << address;
    return startDetached(wine, arguments, environment);
}

bool Launcher::openThroughDesktop(const QString &scheme, const QString &address) const
{
    const QString opener = findOnPath(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !handlerSuitsScheme(scheme, m_desktopHandler(scheme)))
        return false;
    return startDetached(opener, {address}, m_environment);
}

const Installation *Launcher::firstGame(const std::function<bool(const Installation &)> &rule) const
{
    const auto found = std::find_if(m_games.begin(), m_games.end(), rule);
    return found == m_games.end() ? nullptr : &*found;
}

const Installation *Launcher::gameOfPrefix() const
{
    return firstGame([this](const Installation &game) { return game.prefix == m_winePrefix; });
}

// The installation that holds the folder shown, else the one found at start-up, else the
// one in the prefix whose drives the program uses.
const Installation *Launcher::gameToStart() const
{
    const QString shown = m_shownFolder ? m_shownFolder() : QString();
    const Installation *holder = shown.isEmpty() ? nullptr : firstGame([&shown](const Installation &game) {
        return shown == game.gameFolder || shown.startsWith(game.gameFolder + u'/');
    });
    if (holder)
        return holder;
    if (const Installation *startUp = firstGame([this](const Installation &game) { return game.gameFolder == m_startUpGame; }))
        return startUp;
    return gameOfPrefix();
}

bool Launcher::openThroughGame(const QString &address) const
{
    const Installation *game = gameToStart();
    if (!game)
        return false;
    const QString program = findOnPath(game->start.program);
    if (program.isEmpty())
        return false;
    QProcessEnvironment environment = m_environment;
    for (const auto &[name, value] : game->start.environment)
        environment.insert(name, value);
    return startDetached(program, game->start.arguments + QStringList{address}, environment, game->start.workingFolder);
}
