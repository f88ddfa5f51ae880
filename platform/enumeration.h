#pragma once

#include "platform/folderkey.h"

#include <QString>
#include <QStringList>
#include <optional>

// Directory enumeration by Windows path patterns ("C:\Unreal\Maps\*.unr").
// Only one enumeration exists at a time: firstEntry ends any enumeration in progress.
class Enumeration
{
public:
    // The attribute sets, with their Win32 numbers: plain files, or folders as well.
    enum class Attributes : int { Normal = 0, Directory = 16 };
    static constexpr Attributes Normal = Attributes::Normal;
    static constexpr Attributes Directory = Attributes::Directory;

    virtual ~Enumeration() = default;

    // The first matching name, without its folder, or empty text when nothing matches.
    // Normal yields plain files only; Directory yields the same plain files, the subfolders
    // and, below a drive's root, "." and "..". Throws PlatformError for a malformed pattern,
    // a drive that is missing or not ready, and a folder that cannot be read.
    virtual QString firstEntry(const QString &pattern, Attributes attributes) = 0;
    // The next name of the current enumeration, or empty text once it is exhausted.
    virtual QString nextEntry() = 0;

    // Which folder a path leads to, whatever links it passes; nothing when the folder does
    // not exist. Throws as firstEntry does.
    virtual std::optional<FolderKey> folderKey(const QString &folder) = 0;
};
