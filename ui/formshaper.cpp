#include "formshaper.h"

#include "controltable.h"
#include "twips.h"

#include <QPainterPath>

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

QRegion FormShaper::outline()
{
    QRegion region;
    for (const ControlRow &row : controlTable) {
        if (row.kind == ControlKind::Shape && QLatin1String(row.tag) == QLatin1String(FormGeometry::outlineTag))
            region += QRegion(shapePath(row).toFillPolygon().toPolygon());
    }
    return region;
}

int FormShaper::ApplyOutline(int)
{
    window()->setMask(outline());
    return 0;
}
