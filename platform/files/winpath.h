#pragma once

#include <QString>
#include <QStringList>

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
