#pragma once

#include <QPixmap>
#include <QString>

// A picture of the window's artwork (":/artwork/background.jpg"), drawn for the screen: on a
// screen denser than 1x, its twice-as-dense version ("background@2x.jpg") at a device pixel
// ratio of 2, so lettering and bullets stay sharp instead of being scaled up.
QPixmap artworkPixmap(const QString &path);
