#pragma once

#include <QString>
#include <functional>

// The command line of the desktop's default handler for a scheme ("unreal", "http"), or empty
// text when there is none. Reads the desktop's own settings through GIO; starts nothing.
QString desktopHandlerFor(const QString &scheme);
using DesktopHandlerLookup = std::function<QString(const QString &scheme)>;

// Whether the desktop's handler may open an address of this scheme. Unreal Tournament
// registers unreal:// as well: only a handler that runs an Unreal program and not Unreal
// Tournament's may open a map.
bool handlerSuitsScheme(const QString &scheme, const QString &handlerCommand);
