/*
 * Splits a download's stored path into folders and a final name, refusing any path that could land
 * outside the unpack folder or that Windows cannot hold. Prefix checks run on the raw bytes first;
 * then the path is split on '/' and each piece on '\\', so both separators act alike. The first
 * refusal ends parsing and returns an EntryPath with only `failure` set.
 */
#include "platform/downloads/entrypath.h"

#include "platform/downloads/gamefilekinds.h"
#include "platform/windowsnames.h"

#include <QRegularExpression>

namespace {

// The devices Windows reserves, with or without an extension: CON, PRN, AUX, NUL, COM0-9,
// LPT0-9.
bool isDeviceName(const QString &name)
{
    // Besides the digits, superscript one to three count: "nul.txt" and "LPT¹" match, "console"
    // does not.
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

bool windowsAllows(const QString &name)
{
    for (const QChar c : name) {
        if (WindowsNames::isForbidden(c.unicode()))
            return false;
    }
    // A name ending in a dot or a space is refused outright.
    return !name.endsWith(u'.') && !name.endsWith(u' ') && !isDeviceName(name);
}

EntryPath refused(const QString &why)
{
    return {{}, {}, why};
}

} // namespace

EntryPath EntryPath::of(const QByteArray &utf8Path)
{
    if (utf8Path.startsWith("\\\\") || utf8Path.startsWith("//"))
        return refused(QStringLiteral("a network path"));
    if (utf8Path.startsWith('/') || utf8Path.startsWith('\\'))
        return refused(QStringLiteral("an absolute path"));
    // Any path whose second byte is ':' is refused, so "a:b" is refused as well as "C:foo".
    if (utf8Path.size() >= 2 && utf8Path[1] == ':')
        return refused(QStringLiteral("a path on a drive letter"));
    EntryPath path;
    QByteArray name;
    // Traced: "a\\b//./c.u" splits into "a\\b", "", "." and "c.u", then "a" and "b"; the empty
    // part and "." are passed over, giving folders [a, b] and name "c.u".
    for (const QByteArray &part : utf8Path.split('/')) {
        for (const QByteArray &component : part.split('\\')) {
            if (component == "..")
                return refused(QStringLiteral("a path that leads out of its folder (..)"));
            if (component.isEmpty() || component == ".")
                continue;
            if (!windowsAllows(QString::fromUtf8(component)))
                return refused(QStringLiteral("a name that Windows does not allow"));
            // Each name is held back until a later one shows it was a folder.
            if (!name.isEmpty())
                path.folders.append(name);
            name = component;
        }
    }
    // A folder's own entry ends with its separator.
    if (utf8Path.endsWith('/') || utf8Path.endsWith('\\')) {
        // With a trailing separator the last name is a folder: "maps/" gives folders [maps] and an
        // empty name.
        if (!name.isEmpty())
            path.folders.append(name);
        name.clear();
    }
    path.name = name;
    return path;
}

QByteArray EntryPath::extension() const
{
    return GameFileKinds::extensionOf(name);
}
