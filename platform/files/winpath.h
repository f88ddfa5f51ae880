#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>

// A Windows path as the program writes it ("C:\Unreal\Maps", "d:/games/"), taken apart.
// "\" and "/" both separate; empty and "." components fall away and ".." climbs, never above
// the drive's root.
struct WinPath
{
    QChar drive;            // upper-case letter
    QStringList components; // folders (and possibly a final file name) below the root

    bool isRoot() const { return components.isEmpty(); }
    // The path in the program's own form: "C:\Unreal\Maps", or "C:\" for a root, the drive
    // letter written as it was given.
    QString text(QChar driveAsWritten) const;
};

bool isSeparator(QChar c);

// Throws PlatformError for text that is no absolute drive path: no drive letter, a drive
// without a separator after it ("C:maps", "D::\x"), or a component with a character that
// names cannot hold. With allowWildcardsInLast, the last component may hold "*" and "?".
WinPath parseWinPath(const QString &path, bool allowWildcardsInLast = false);

// Makes path what parseWinPath(text) would give, for a text that starts with the path's
// folders written plainly ("C:\\Games\\Maps\\" after "C:\\Games\\Old\\"): only the part past what
// they share is read, and the path keeps its room. False, with the path as it was, when the
// text is not of that plain form; parse it whole then.
bool extendWinPath(WinPath &path, QStringView text);

// Two components of paths taken apart from the same text share their characters.
inline bool sameComponent(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// How many leading components two paths share, or -1 on different drives.
inline qsizetype sharedDepth(const WinPath &a, const WinPath &b)
{
    if (a.drive != b.drive)
        return -1;
    const qsizetype most = std::min(a.components.size(), b.components.size());
    qsizetype depth = 0;
    while (depth < most && sameComponent(a.components[depth], b.components[depth]))
        ++depth;
    return depth;
}

// Copies a path into one kept elsewhere, component by component: sharing the caller's list
// would make the caller's next change to it copy the whole list.
inline void copyPath(WinPath &to, const WinPath &from)
{
    to.drive = from.drive;
    const qsizetype shared = std::max<qsizetype>(0, sharedDepth(to, from));
    to.components.resize(shared);
    for (qsizetype i = shared; i < from.components.size(); ++i)
        to.components.append(from.components[i]);
}

inline bool samePath(const WinPath &a, const WinPath &b)
{
    if (a.drive == b.drive && a.components.constData() == b.components.constData())
        return a.components.size() == b.components.size(); // copies of one path
    return a.components.size() == b.components.size() && sharedDepth(a, b) == a.components.size();
}
