#include "launcher.h"

#include "platform.h"
#include "platformerror.h"

#include <QFile>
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
    throw PlatformError(QStringLiteral("Cannot start \"%1\"").arg(commandLine));
}

} // namespace

Launcher::Launcher(QProcessEnvironment environment, QString winePrefix)
    : m_environment(std::move(environment))
    , m_winePrefix(std::move(winePrefix))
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

bool Launcher::startDetached(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment) const
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // The started program inherits no pipe of ours: nothing here waits for it to finish.
    process.setStandardInputFile(QProcess::nullDevice());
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

    if (program.compare(systemLauncher, Qt::CaseInsensitive) != 0 || arguments.isEmpty())
        cannotStart(commandLine);
    const QString &address = arguments.first();
    const QString scheme = schemeOf(address);
    if (scheme.isEmpty())
        cannotStart(commandLine);

    const bool opened = isWebScheme(scheme)
        ? openThroughDesktop(scheme, address) || openThroughWine(scheme, address, windowMode)
        : openThroughWine(scheme, address, windowMode) || openThroughDesktop(scheme, address);
    if (!opened)
        cannotStart(commandLine);
}

bool Launcher::wineRegistersScheme(const QString &scheme) const
{
    QFile registry(m_winePrefix + QStringLiteral("/system.reg"));
    if (!registry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray key = "[software\\\\classes\\\\" + scheme.toUtf8() + "\\\\shell\\\\open\\\\command]";
    while (!registry.atEnd()) {
        if (registry.readLine().toLower().startsWith(key))
            return true;
    }
    return false;
}

bool Launcher::openThroughWine(const QString &scheme, const QString &address, int windowMode) const
{
    if (m_winePrefix.isEmpty())
        return false;
    const QString wine = findOnPath(QStringLiteral("wine"));
    if (wine.isEmpty() || !wineRegistersScheme(scheme))
        return false;

    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("WINEPREFIX"), m_winePrefix);
    QStringList arguments{QStringLiteral("start")};
    if (windowMode == WindowMode::ShowMinimized)
        arguments << QStringLiteral("/min");
    arguments << address;
    return startDetached(wine, arguments, environment);
}

bool Launcher::openThroughDesktop(const QString &scheme, const QString &address) const
{
    const QString query = findOnPath(QStringLiteral("xdg-mime"));
    const QString opener = findOnPath(QStringLiteral("xdg-open"));
    if (query.isEmpty() || opener.isEmpty())
        return false;

    QProcess ask;
    ask.setProcessEnvironment(m_environment);
    ask.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                      QStringLiteral("x-scheme-handler/") + scheme});
    if (!ask.waitForFinished(5000) || ask.readAllStandardOutput().trimmed().isEmpty())
        return false;
    return startDetached(opener, {address}, m_environment);
}
