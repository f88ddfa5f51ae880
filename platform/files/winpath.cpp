/*
 * Parses drive-letter paths into a drive and components, throwing on malformed text, and extends a
 * parsed path from text that shares its leading folders. parseWinPath splits at either separator,
 * drops empty and "." parts, and lets ".." climb but never past the root. extendWinPath matches
 * the kept components in place and reads only the tail.
 */
#include "platform/files/winpath.h"

#include "platform/files/hostnames.h"
#include "platform/platformerror.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isForbiddenInName(QChar c, bool wildcardsAllowed)
{
    // Wildcards are let through only for the last part; elsewhere the host's rule decides.
    if (wildcardsAllowed && (c == u'*' || c == u'?'))
        return false;
    return HostNames::isForbiddenInNames(c.unicode());
}

[[noreturn]] void malformed(const QString &path)
{
    throw PlatformError::badFileName(path);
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
    // "C:" alone parses as the root; "C:maps" fails the separator test below.
    if (path.size() < 2 || !isAsciiLetter(path[0]) || path[1] != u':')
        malformed(path);
    if (path.size() > 2 && !isSeparator(path[2]))
        malformed(path);

    WinPath result;
    result.drive = path[0].toUpper();
    const QStringView rest = QStringView(path).mid(2);
    qsizetype start = 0;
    // The "<=" lets the part after the last separator be read; since rest begins with its
    // separator, the first part is empty and falls away.
    while (start <= rest.size()) {
        qsizetype end = start;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const QStringView part = rest.mid(start, end - start);
        // In "C:\Maps\" the last part is the empty one after the final separator, so "Maps" may
        // not hold wildcards.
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

namespace {

// A component that parsing would keep as it is.
bool isPlainComponent(QStringView part)
{
    if (part.isEmpty() || part == u"." || part == u"..")
        return false;
    return std::none_of(part.begin(), part.end(), [](QChar c) { return c == u'/' || isForbiddenInName(c, false); });
}

} // namespace

bool extendWinPath(WinPath &path, QStringView text)
{
    // Only backslash text on the same drive qualifies; "/" or another drive leaves the work to
    // parseWinPath.
    if (text.size() < 3 || text[1] != u':' || text[2] != u'\\' || text[0].toUpper() != path.drive)
        return false;

    qsizetype kept = 0;
    qsizetype position = 3;
    for (const QString &component : std::as_const(path.components)) {
        const qsizetype end = position + component.size();
        // A component is kept only when a backslash follows it: "C:\Games\Old" against Games, Old
        // keeps Games and reads "Old" again.
        if (end >= text.size() || text[end] != u'\\'
            || !std::equal(component.begin(), component.end(), text.begin() + position))
            break;
        ++kept;
        position = end + 1;
    }
    QVarLengthArray<QStringView, 8> added;
    for (qsizetype at = position; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\\')
            ++end;
        added.append(text.mid(at, end - at));
        // Empty, ".", ".." or forbidden parts need parseWinPath's rules; the path is changed only
        // after every part passes.
        if (!isPlainComponent(added.back()))
            return false;
        at = end + 1;
    }
    path.components.resize(kept);
    for (const QStringView part : added)
        path.components.append(part.toString());
    return true;
}
