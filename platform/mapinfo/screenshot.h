#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

// The screenshot's pixel formats that can be shown, by their number in a texture's Format.
enum class TextureFormat {
    P8 = 0,    // indices into a palette
    Dxt1 = 3,  // BC1 blocks of 4x4 pixels
    Rgb8 = 4,  // R, G, B bytes
    Bgra8 = 5, // B, G, R, A bytes
};

// How many bytes a picture of that size takes in that format, or -1 for a format that
// cannot be shown.
qint64 pictureBytes(int format, int width, int height);

// The picture from its pixels, which hold at least pictureBytes() bytes. Screenshots are
// shown opaque: their alpha means nothing for a picture of the level.
QImage decodePicture(int format, int width, int height, const QByteArray &pixels, const QList<QRgb> &palette);
