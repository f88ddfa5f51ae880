/*
 * Cuts the window to the union of the control table's Shape rows that carry the outline tag. Each
 * row's twip bounds become a rounded rectangle in pixels, which is flattened to a polygon and then
 * to a region, and ApplyOutline sets the union as the window's mask.
 */
#include "ui/formshaper.h"

#include "ui/controltable.h"
#include "platform/twips.h"

#include <QPainterPath>

namespace {
// Corner radius of the rounded rectangles, in pixels.
constexpr qreal cornerRadius = 14;
} // namespace

QPainterPath FormShaper::shapePath(const ControlRow &shape)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(Twips::toPixels(shape.left), Twips::toPixels(shape.top), Twips::toPixels(shape.width),
                               Twips::toPixels(shape.height)),
                        cornerRadius, cornerRadius);
    return path;
}

QRegion FormShaper::shapeRegion(const ControlRow &shape)
{
    return QRegion(shapePath(shape).toFillPolygon().toPolygon());
}

QRegion FormShaper::borderOf(const QRegion &region)
{
    // A pixel stays inner only if its left, right, upper and lower neighbours are all in the
    // region; for a row ten pixels wide, only the middle eight survive, so the border is the two
    // end pixels.
    const QRegion inner = region.translated(1, 0) & region.translated(-1, 0) & region.translated(0, 1)
        & region.translated(0, -1);
    return region - inner;
}

QRegion FormShaper::outline()
{
    QRegion region;
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::Shape && QLatin1String(row.tag) == QLatin1String(FormGeometry::outlineTag))
            region += shapeRegion(row);
    }
    return region;
}

int FormShaper::ApplyOutline(int)
{
    window()->setMask(outline());
    return 0;
}
