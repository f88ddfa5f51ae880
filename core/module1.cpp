/*
 * Answers whether a path names a plain file through the enumeration, turning any platform failure
 * into Truth::False, and writes the screen's size in pixels from its twip measures.
 */
#include "core/module1.h"

#include "platform/platform.h"
#include "platform/platformerror.h"

#include <cmath>

int FileExists(Enumeration &enumeration, const QString &path)
{
    try {
        return enumeration.firstEntry(path, Enumeration::Normal).isEmpty() ? Truth::False : Truth::True;
    } catch (const PlatformError &) {
        return Truth::False;
    }
}

namespace {

// Both operands are rounded to whole numbers before an integer division that drops the rest.
long long pixelsAlong(double twips, double twipsPerPixel)
{
    // For example, 12000.4 twips at 15.0 twips per pixel gives 12000 / 15 = 800; a zero scale
    // gives 0 instead of dividing.
    const auto whole = std::llrint(twips);
    const auto perPixel = std::llrint(twipsPerPixel);
    return perPixel == 0 ? 0 : whole / perPixel;
}

} // namespace

QString ScreenResolution(const ScreenMetrics &screen)
{
    return QStringLiteral("%1x%2").arg(pixelsAlong(screen.widthTwips, screen.twipsPerPixelX))
        .arg(pixelsAlong(screen.heightTwips, screen.twipsPerPixelY));
}
