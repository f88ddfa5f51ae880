#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A Wine prefix's machine registry (system.reg), in Wine's own text format.
namespace WineRegistry {

// The registry of a prefix, read only when it is a regular file of a sane size: a pipe or a
// device in its place must not stall the window. Empty when there is none.
QByteArray read(const QString &prefix);

// Whether the registry holds an open command for the address scheme (unreal, http).
bool registersScheme(const QByteArray &registry, const QString &scheme);

// The "Folder" values that the game's installers leave under
// Software\Unreal Technology\Installed Apps, as Windows paths ("C:\UnrealGold").
QStringList installedGameFolders(const QByteArray &registry);

} // namespace WineRegistry
