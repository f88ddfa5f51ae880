/*
 * Runs a Windows-style command line on the host. runCommand splits off the first word, looks it up
 * with findOnPath and starts it detached with the rest as one argument. When the word is start.exe
 * and it is not on the path, the argument is treated as an address whose scheme decides the order
 * in which openThroughWine and openThroughDesktop are tried, and the first to start something
 * wins. openThroughWine checks the prefix's system.reg for an open command of the scheme before
 * running wine start; openThroughDesktop asks the handler lookup before running xdg-open.
 */
#include "launcher.h"

#include "desktophandler.h"
#include "hostnames.h"
#include "platform.h"
#include "platformerror.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared ignoring case, so START.EXE also selects address handling.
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
    throw PlatformError(QStringLiteral("Cannot start \"%1\"").arg(commandLine));
}

// A real registry is a few megabytes; anything far larger is not one.
constexpr qint64 registrySizeCap = 256 * 1024 * 1024;

// The prefix's registry, read only when it is a regular file: a pipe or a device in its place
// must not stall the window.
QByteArray readRegistry(const QString &path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO; fstat then rejects anything but a regular file
    // within the cap before a byte is read.
    const int fd = ::open(HostNames::toBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray contents;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= registrySizeCap) {
        // The buffer is sized from st_size and filled over as many reads as needed; a failed or
        // early-ending read stops the loop and the buffer is cut to what arrived.
        contents.resize(qsizetype(info.st_size));
        qsizetype filled = 0;
        while (filled < contents.size()) {
            const ssize_t got = ::read(fd, contents.data() + filled, size_t(contents.size() - filled));
            if (got <= 0)
                break;
            filled += got;
        }
        contents.resize(filled);
    }
    ::close(fd);
    return contents;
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
    // A name with a slash is taken as a path and must be an executable regular file; a bare name
    // is searched in this launcher's PATH, not the process's own.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QStringList folders = m_environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, folders);
}

bool Launcher::startDetached(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment) const
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // The started program inherits no pipe of ours: nothing here waits for it to finish.
    process.setStandardInputFile(QProcess::nullDevice());
    // Returns whether the process could be started; nothing here tracks it afterwards.
    return process.startDetached();
}

void Launcher::runCommand(const QString &commandLine, int windowMode) const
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

    // Only start.exe with an address goes on to the scheme handlers; any other program not on the
    // path fails here.
    if (program.compare(systemLauncher, Qt::CaseInsensitive) != 0 || arguments.isEmpty())
        cannotStart(commandLine);
    const QString &address = arguments.first();
    const QString scheme = schemeOf(address);
    if (scheme.isEmpty())
        cannotStart(commandLine);

    // Web schemes try the desktop first and Wine second, other schemes the reverse; the second is
    // tried only when the first started nothing.
    const bool opened = isWebScheme(scheme)
        ? openThroughDesktop(scheme, address) || openThroughWine(scheme, address, windowMode)
        : openThroughWine(scheme, address, windowMode) || openThroughDesktop(scheme, address);
    if (!opened)
        cannotStart(commandLine);
}

bool Launcher::wineRegistersScheme(const QString &scheme) const
{
    // The scheme arrives lowered from schemeOf and the registry is lowered whole, so the match
    // ignores case; the key must begin the file or a line. A missing or unreadable registry gives
    // empty bytes and so false.
    const QByteArray key = "[software\\\\classes\\\\" + scheme.toUtf8() + "\\\\shell\\\\open\\\\command]";
    const QByteArray registry = readRegistry(m_winePrefix + QStringLiteral("/system.reg")).toLower();
    return registry.startsWith(key) || registry.contains(QByteArray('\n' + key));
}

bool Launcher::openThroughWine(const QString &scheme, const QString &address, int windowMode) const
{
    if (m_winePrefix.isEmpty())
        return false;
    // A wine on the path and a registered handler are both needed before anything starts.
    const QString wine = findOnPath(QStringLiteral("wine"));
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
    // ShowMinimized puts /min before the address, so wine start opens it minimised.
    if (windowMode == WindowMode::ShowMinimized)
        arguments << QStringLiteral("/min");
    arguments << address;
    return startDetached(wine, arguments, environment);
}

bool Launcher::openThroughDesktop(const QString &scheme, const QString &address) const
{
    const QString opener = findOnPath(QStringLiteral("xdg-open"));
    // xdg-open runs only when handlerSuitsScheme accepts the handler the lookup reports for the
    // scheme; the address is its single argument.
    if (opener.isEmpty() || !handlerSuitsScheme(scheme, m_desktopHandler(scheme)))
        return false;
    return startDetached(opener, {address}, m_environment);
}
