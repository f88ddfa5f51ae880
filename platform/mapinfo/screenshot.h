#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <functional>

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

// Gives the picture's bytes, pictureBytes() of them, into the place given.
using PixelReader = std::function<void(char *out, qint64 count)>;

// The picture from its pixels. P8 rows are read straight into the image when it holds them as
// they are stored, indices of the palette the caller sets; other formats are decoded.
// Screenshots are shown opaque: their alpha means nothing for a picture of the level.
QImage decodePicture(int format, int width, int height, const PixelReader &readPixels);
