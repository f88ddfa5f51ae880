#pragma once

#include <QString>

class Enumeration;
struct ScreenMetrics;

// Yes-or-no answers of the helper procedures.
namespace Truth {
constexpr int True = -1;
constexpr int False = 0;
}

// -1 when the path names a plain file that the enumeration lists, else 0. Never fails: a
// malformed path or a missing drive also gives 0. Ends any enumeration in progress.
int FileExists(Enumeration &enumeration, const QString &path);

// The screen's size in pixels, width first: "800x600".
QString ScreenResolution(const ScreenMetrics &screen);
