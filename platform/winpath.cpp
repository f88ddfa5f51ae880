/*
 * Turns a Windows path into its drive letter and folder components, folding "." and ".." away, and
 * throws the program's bad-name error for text no Windows name may hold; text() writes the result
 * back with backslashes.
 */
#include "winpath.h"

#include "platformerror.h"

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isForbiddenInName(QChar c, bool wildcardsAllowed)
{
    if (c.unicode() < 32)
        return true;
    switch (c.unicode()) {
    case u'<': case u'>': case u':': case u'"': case u'|':
        return true;
    // Wildcards pass only where the caller allows them, and parseWinPath allows them in the last
    // component alone.
    case u'*': case u'?':
        return !wildcardsAllowed;
    default:
        return false;
    }
}

[[noreturn]] void malformed(const QString &path)
{
    throw PlatformError(QStringLiteral("Bad file name or number: \"%1\"").arg(path));
}

} // namespace

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

QString WinPath::text(QChar driveAsWritten) const
{
    return QString(driveAsWritten) + QStringLiteral(":\\") + components.join(u'\\');
}

WinPath parseWinPath(const QString &path, bool allowWildcardsInLast)
{
    if (path.size() < 2 || !isAsciiLetter(path[0]) || path[1] != u':')
        malformed(path);
    if (path.size() > 2 && !isSeparator(path[2]))
        malformed(path);

    WinPath result;
    result.drive = path[0].toUpper();
    const QStringView rest = QStringView(path).mid(2);
    qsizetype start = 0;
    // The <= runs one pass past the end, so "C:" or a trailing separator gives an empty part that
    // is skipped; ".." at the root is dropped, so "C:\..\Maps" gives C and [Maps].
    while (start <= rest.size()) {
        qsizetype end = start;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const QStringView part = rest.mid(start, end - start);
        const bool last = end >= rest.size();
        for (QChar c : part) {
            if (isForbiddenInName(c, allowWildcardsInLast && last))
                malformed(path);
        }
        if (part == u"..") {
            if (!result.components.isEmpty())
                result.components.removeLast();
        } else if (!part.isEmpty() && part != u".") {
            result.components.append(part.toString());
        }
        start = end + 1;
    }
    return result;
}
