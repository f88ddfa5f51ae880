#include "platform/files/drivetable.h"

#include "platform/files/hostnames.h"
#include "platform/files/hostpath.h"
#include "platform/platformerror.h"

#include <QDir>
#include <memory>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

int DriveTable::slot(QChar letter)
{
    const char16_t upper = letter.toUpper().unicode();
    return (upper >= u'A' && upper <= u'Z') ? upper - u'A' : -1;
}

namespace {

// The home folder as the host names it, whatever its bytes.
QString hostHome()
{
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QDir::homePath() : HostNames::toText(home);
}

// Where a dosdevices entry leads: a link's target (relative to the dosdevices folder when it
// is written so), or the entry itself.
QString driveRootOf(const QString &devices, const char *entry)
{
    const QByteArray path = HostNames::toBytes(devices) + '/' + entry;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (length < 0)
        return HostNames::toText(path);
    const QString text = HostNames::toText(target.constData(), length);
    return QDir::cleanPath(text.startsWith(u'/') ? text : devices + u'/' + text);
}

} // namespace

DriveTable DriveTable::fromEnvironment(const QString &prefixHoldingTheGame)
{
    const QByteArray chosen = qgetenv("WINEPREFIX");
    QString prefix = prefixHoldingTheGame.isEmpty() ? hostHome() + QStringLiteral("/.wine") : prefixHoldingTheGame;
    if (!chosen.isEmpty())
        prefix = HostNames::toText(chosen);
    if (auto table = fromWinePrefix(prefix))
        return *table;
    return withoutPrefix(hostHome());
}

std::optional<DriveTable> DriveTable::fromWinePrefix(const QString &prefix)
{
    const QString devices = QDir::cleanPath(QDir(prefix).absolutePath() + QStringLiteral("/dosdevices"));
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(HostNames::toBytes(devices).constData()), ::closedir);
    if (!folder)
        return std::nullopt;

    DriveTable table;
    table.m_prefix = QDir(prefix).absolutePath();
    while (const dirent *entry = ::readdir(folder.get())) {
        const char *name = entry->d_name;
        const QChar letter = QLatin1Char(name[0]);
        if (std::strlen(name) != 2 || name[1] != ':' || slot(letter) < 0)
            continue; // "c::" and the like are raw devices, not drives
        table.setDrive(letter, driveRootOf(devices, name));
    }
    return table;
}

DriveTable DriveTable::withoutPrefix(const QString &home)
{
    DriveTable table;
    table.setDrive(u'C', home);
    table.setDrive(u'Z', QStringLiteral("/"));
    return table;
}

void DriveTable::setDrive(QChar letter, const QString &hostRoot)
{
    const int index = slot(letter);
    if (index >= 0)
        m_roots[index] = hostRoot;
}

bool DriveTable::hasDrive(QChar letter) const
{
    const int index = slot(letter);
    return index >= 0 && !m_roots[index].isEmpty();
}

QString DriveTable::recordedRoot(QChar letter) const
{
    const int index = slot(letter);
    return index >= 0 ? m_roots[index] : QString();
}

QString DriveTable::readyRoot(QChar letter) const
{
    if (!hasDrive(letter))
        throw PlatformError(PlatformError::Kind::Missing, QStringLiteral("Drive %1: does not exist").arg(letter.toUpper()));
    const QString root = recordedRoot(letter);
    if (!HostPath::fromText(root).isFolder())
        throw PlatformError(PlatformError::Kind::NotReady, QStringLiteral("Drive %1: is not ready").arg(letter.toUpper()));
    return root;
}

QString DriveTable::windowsPathOf(const QString &hostFolder) const
{
    const QString folder = QDir::cleanPath(hostFolder);
    int best = -1;
    QString bestRoot;
    for (int index = 0; index < 26; ++index) {
        if (m_roots[index].isEmpty())
            continue;
        const QString root = QDir::cleanPath(m_roots[index]);
        const bool holds = folder == root || root == u"/" || folder.startsWith(root + u'/');
        if (holds && (best < 0 || root.size() > bestRoot.size())) {
            best = index;
            bestRoot = root;
        }
    }
    if (best < 0)
        return {};
    const QString below = bestRoot == u"/" ? folder.mid(1) : folder.mid(bestRoot.size() + 1);
    return QChar(u'A' + best) + QStringLiteral(":\\") + QString(below).replace(u'/', u'\\');
}
