/*
 * Maps drive letters A–Z to host folders through a 26-slot table. The table is filled from a Wine
 * prefix's dosdevices folder when there is one, and otherwise C: is the home folder and Z: the
 * root. Paths here are QString, and readyRoot throws PlatformError for a letter that is absent or
 * whose folder is missing.
 */
#include "drivetable.h"

#include "platformerror.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

// Letter case does not matter: 'c' and 'C' both give slot 2, and anything outside A–Z gives -1,
// which setDrive ignores and hasDrive and recordedRoot treat as absent.
int DriveTable::slot(QChar letter)
{
    const char16_t upper = letter.toUpper().unicode();
    return (upper >= u'A' && upper <= u'Z') ? upper - u'A' : -1;
}

DriveTable DriveTable::fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    QString prefix = env.value(QStringLiteral("WINEPREFIX"));
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    // A prefix without a dosdevices folder falls through to the fixed C: and Z: table.
    if (auto table = fromWinePrefix(prefix))
        return *table;
    return withoutPrefix(QDir::homePath());
}

std::optional<DriveTable> DriveTable::fromWinePrefix(const QString &prefix)
{
    const QDir devices(prefix + QStringLiteral("/dosdevices"));
    if (!devices.exists())
        return std::nullopt;

    DriveTable table;
    table.m_prefix = QDir(prefix).absolutePath();
    const auto entries = devices.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.size() != 2 || name[1] != u':' || slot(name[0]) < 0)
            continue; // "c::" and the like are raw devices, not drives
        // A link's target becomes the drive root; an entry that is not a link is used as its own
        // path.
        const QString root = entry.isSymLink() ? entry.symLinkTarget() : entry.absoluteFilePath();
        table.setDrive(name[0], root);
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

// Tells a letter with no root apart from one whose root is not a folder at present.
QString DriveTable::readyRoot(QChar letter) const
{
    if (!hasDrive(letter))
        throw PlatformError(QStringLiteral("Drive %1: does not exist").arg(letter.toUpper()));
    const QString root = recordedRoot(letter);
    if (!QFileInfo(root).isDir())
        throw PlatformError(QStringLiteral("Drive %1: is not ready").arg(letter.toUpper()));
    return root;
}
