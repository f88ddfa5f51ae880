/*
 * Loads an artwork picture, using its "@2x" sibling at pixel ratio 2 on dense screens, otherwise
 * the plain file.
 */
#include "ui/artwork.h"

#include <QGuiApplication>

QPixmap artworkPixmap(const QString &path)
{
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QString dense = path;
        dense.insert(path.lastIndexOf(u'.'), QStringLiteral("@2x"));
        QPixmap pixmap(dense);
        if (!pixmap.isNull()) {
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    return QPixmap(path);
}
