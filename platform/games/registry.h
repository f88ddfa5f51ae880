#pragma once

#include "platform/files/hostpath.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A Wine prefix's machine registry (system.reg), in Wine's own text format.
namespace WineRegistry {

// The registry of a prefix, read only when it is a regular file of a sane size: a pipe or a
// device in its place must not stall the window. Empty when there is none.
QByteArray read(const HostPath &prefix);

// Whether the registry holds an open command for the address scheme (unreal, http).
bool registersScheme(const QByteArray &registry, const QString &scheme);

// The program the scheme's open command runs, as the Windows path the command line names
// first: quoted, or up to its first blank. Empty text when there is no such command or it
// names no program.
QString schemeProgram(const QByteArray &registry, const QString &scheme);

// The folders that installers record, as Windows paths ("C:\UnrealGold"): the game's own
// installers' "Folder" under Software\Unreal Technology\Installed Apps and GOG's "path" under
// Software\GOG.com\Games, each also below Software\Wow6432Node, where a 32-bit installer
// writes in a 64-bit prefix. Read in one pass, Wine's escapes decoded.
QStringList installedGameFolders(const QByteArray &registry);

} // namespace WineRegistry
