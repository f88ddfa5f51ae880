#pragma once

#include <QtMath>

// Positions and sizes are kept in twips (1/1440 inch). Qt reports 96 logical dots per inch
// on every screen and scales for high-DPI itself, so a logical pixel is 15 twips.
namespace Twips {
constexpr double perInch = 1440.0;
constexpr double perPixel = perInch / 96.0;

inline int toPixels(double twips)
{
    return qRound(twips / perPixel);
}

inline double fromPixels(double pixels)
{
    return pixels * perPixel;
}
} // namespace Twips
