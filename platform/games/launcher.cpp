#include "platform/games/launcher.h"

#include "platform/files/descriptor.h"
#include "platform/games/desktophandler.h"
#include "platform/games/logging.h"
#include "platform/files/hostnames.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "platform/games/registry.h"
#include "platform/files/drivetable.h"
#include "platform/files/filesystem.h"
#include "platform/files/winpath.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::vector<char *> pointersTo(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program by the host's bytes of its path, arguments, environment and working folder,
// none of which need be text, and returns once it runs (or could not be run). It is detached:
// a grandchild of the process, in a session of its own, with no pipe of ours and nothing here
// waiting for it to end.
bool spawnDetached(const QByteArray &program, const QList<QByteArray> &arguments, std::vector<QByteArray> environment,
                   const QByteArray &workingFolder)
{
    // Everything the new process needs is made before the fork: after it, only calls that are
    // safe in a copy of a threaded process run.
    std::vector<QByteArray> argumentBytes{program};
    argumentBytes.insert(argumentBytes.end(), arguments.begin(), arguments.end());
    const std::vector<char *> argv = pointersTo(argumentBytes);
    const std::vector<char *> envp = pointersTo(environment);
    const QByteArray folder = workingFolder;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const Descriptor reportRead(report[0]);
    Descriptor reportWrite(report[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild > 0)
            ::_exit(0);
        int error = errno;
        if (grandchild == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            if (nothing > STDIN_FILENO) {
                ::dup2(nothing, STDIN_FILENO);
                ::close(nothing);
            }
            if (folder.isEmpty() || ::chdir(folder.constData()) == 0)
                ::execve(argv[0], argv.data(), envp.data());
            error = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    reportWrite.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes as the program starts, or carries why it could not: the exec failed, or
    // the second fork did.
    int error = 0;
    ssize_t got;
    while ((got = ::read(reportRead.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

Launcher::Launcher(HostEnvironment environment, HostPath winePrefix, DesktopHandlerLookup desktopHandler)
    : m_environment(std::move(environment))
    , m_winePrefix(std::move(winePrefix))
    , m_desktopHandler(std::move(desktopHandler))
{
}

HostPath Launcher::findOnPath(const QByteArray &program) const
{
    if (program.contains('/')) {
        const HostPath path(program);
        return path.isExecutableFile() ? path : HostPath();
    }
    for (const QByteArray &folder : m_environment.value("PATH").split(':')) {
        if (folder.isEmpty())
            continue;
        const HostPath candidate = HostPath(folder) / program;
        if (candidate.isExecutableFile())
            return candidate;
    }
    return {};
}

void Launcher::setGames(GameInstallations games, std::function<HostPath()> shownFolder)
{
    m_games = std::move(games);
    m_shownFolder = std::move(shownFolder);
}

// The user's environment, byte for byte, with the installation's own variables set over it.
// Paths go as the host's bytes; an address is text, and goes as UTF-8: a character that
// Windows forbids in a map's name stays the private-use character the program shows for it,
// never the raw character.
bool Launcher::startDetached(const HostPath &program, const QList<QByteArray> &arguments,
                             const QList<QPair<QByteArray, QByteArray>> &variables, const HostPath &workingFolder) const
{
    HostEnvironment environment = m_environment;
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    const QList<QByteArray> &entries = environment.entries();
    const bool started = m_starter ? m_starter(program, arguments, environment, workingFolder)
                                   : spawnDetached(program.bytes(), arguments, {entries.begin(), entries.end()}, workingFolder.bytes());
    qCDebug(launchLog) << (started ? "started" : "could not start") << program.text() << arguments << "in" << workingFolder.text();
    return started;
}

void Launcher::runCommand(const QString &commandLine, WindowMode windowMode) const
{
    const qsizetype blank = commandLine.indexOf(u' ');
    const QString program = blank < 0 ? commandLine : commandLine.left(blank);
    const QStringList arguments = blank < 0 ? QStringList() : QStringList{commandLine.mid(blank + 1)};
    if (program.isEmpty())
        cannotStart(commandLine);

    const HostPath found = findOnPath(HostNames::toBytes(program));
    if (!found.isEmpty()) {
        QList<QByteArray> argumentBytes;
        for (const QString &argument : arguments)
            argumentBytes << argument.toUtf8();
        if (!startDetached(found, argumentBytes))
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
    const QByteArray registry = WineRegistry::read(m_winePrefix);
    return WineRegistry::registersScheme(registry, scheme) && (isWebScheme(scheme) || handlerStartsGameToStart(registry, scheme));
}

// The prefix's handler must run the installation a start starts, the one whose files were read
// and whose settings were written: Unreal Tournament, installed in the same prefix, registers
// the same scheme. Its program is found through the prefix's drives, letter case ignored.
// Without an installation to start, the handler is the game's own as it registered it.
bool Launcher::handlerStartsGameToStart(const QByteArray &registry, const QString &scheme) const
{
    const Installation *game = installationToStart();
    if (!game)
        return true;
    const std::optional<HostPath> program = game->gameFolder.findIgnoringCase("System/Unreal.exe");
    const std::optional<DriveTable> drives = DriveTable::fromWinePrefix(m_winePrefix);
    const QString handler = WineRegistry::schemeProgram(registry, scheme);
    std::optional<HostPath> handlerFile;
    if (program && drives && !handler.isEmpty()) {
        try {
            WinPath path = parseWinPath(handler);
            if (!path.isRoot()) {
                const QString name = path.components.takeLast();
                if (const auto folder = FileSystem(*drives).hostFolder(path))
                    handlerFile = folder->findIgnoringCase(HostNames::toBytes(name));
            }
        } catch (const PlatformError &) {
            // Not a Windows path: no program of the game's.
        }
    }
    const bool same = program && handlerFile && handlerFile->sameFileAs(*program);
    if (!same)
        qCDebug(launchLog) << "the prefix's" << scheme << "handler" << handler << "is not the program of" << game->gameFolder.text();
    return same;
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
    const HostPath wine = findOnPath(owner && !owner->wine.isEmpty() ? owner->wine.bytes() : QByteArray("wine"));
    if (wine.isEmpty() || !wineRegistersScheme(scheme))
        return false;
    QList<QByteArray> arguments{"start"};
    if (windowMode == WindowMode::ShowMinimized)
        arguments << "/min";
    arguments << address.toUtf8();
    return startDetached(wine, arguments, {{"WINEPREFIX", m_winePrefix.bytes()}});
}

bool Launcher::openThroughDesktop(const QString &scheme, const QString &address) const
{
    const HostPath opener = findOnPath("xdg-open");
    if (opener.isEmpty() || !handlerSuitsScheme(scheme, m_desktopHandler(scheme)))
        return false;
    return startDetached(opener, {address.toUtf8()});
}

const Installation *Launcher::firstGame(const std::function<bool(const Installation &)> &rule) const
{
    const auto found = std::find_if(m_games.all().begin(), m_games.all().end(), rule);
    return found == m_games.all().end() ? nullptr : &*found;
}

const Installation *Launcher::gameOfPrefix() const
{
    return firstGame([this](const Installation &game) { return game.prefix == m_winePrefix; });
}

const Installation *Launcher::installationToStart() const
{
    return m_games.forShownFolder(m_shownFolder ? m_shownFolder() : HostPath());
}

bool Launcher::openThroughGame(const QString &address) const
{
    const Installation *game = installationToStart();
    if (!game)
        return false;
    const HostPath program = findOnPath(game->start.program);
    if (program.isEmpty())
        return false;
    return startDetached(program, game->start.arguments + QList<QByteArray>{address.toUtf8()}, game->start.environment,
                         game->start.workingFolder);
}
