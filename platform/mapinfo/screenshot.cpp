/*
 * Turns a screenshot's stored pixels into a QImage. decodePicture reads exactly pictureBytes bytes
 * through the caller's PixelReader and passes them to the decoder for the format; P8 goes to
 * readP8 instead, which reads palette indices straight into the image when its rows carry no
 * padding. Every other format yields opaque RGB, so stored alpha is dropped.
 */
#include "platform/mapinfo/screenshot.h"

#include <cstring>

namespace {

// Widens each channel by repeating its top bits below, so the extremes stay 0 and full: red 31
// gives 248 | 7 = 255.
QRgb fromRgb565(quint16 c)
{
    const int r = (c >> 11) & 0x1F;
    const int g = (c >> 5) & 0x3F;
    const int b = c & 0x1F;
    return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// Truncating weighted average per channel: weights 2 and 1 between 255 and 0 give 510 / 3 = 170.
QRgb mix(QRgb a, QRgb b, int weightA, int weightB)
{
    const int total = weightA + weightB;
    return qRgb((qRed(a) * weightA + qRed(b) * weightB) / total, (qGreen(a) * weightA + qGreen(b) * weightB) / total,
                (qBlue(a) * weightA + qBlue(b) * weightB) / total);
}

// Eight bytes: two little-endian RGB565 end colours, c0 > c1 choosing four opaque entries, then
// one byte per row whose bit pairs, lowest first, pick each pixel's entry; 0xE4 gives entries 0,
// 1, 2, 3 from left to right. Pixels past the image's edge are skipped.
void decodeDxt1Block(const uchar *block, QImage &image, int left, int top)
{
    const quint16 c0 = quint16(block[0] | block[1] << 8);
    const quint16 c1 = quint16(block[2] | block[3] << 8);
    QRgb colours[4] = {fromRgb565(c0), fromRgb565(c1), 0, 0};
    if (c0 > c1) {
        colours[2] = mix(colours[0], colours[1], 2, 1);
        colours[3] = mix(colours[0], colours[1], 1, 2);
    } else {
        colours[2] = mix(colours[0], colours[1], 1, 1);
        colours[3] = qRgb(0, 0, 0); // transparent in the game; black on an opaque picture
    }
    for (int y = 0; y < 4 && top + y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(top + y));
        const uchar bits = block[4 + y];
        for (int x = 0; x < 4 && left + x < image.width(); ++x)
            line[left + x] = colours[(bits >> (2 * x)) & 3];
    }
}

QImage readP8(int width, int height, const PixelReader &readPixels)
{
    QImage image(width, height, QImage::Format_Indexed8);
    uchar *rows = image.bits();
    // QImage pads each row to a multiple of four bytes, so only widths divisible by four can be
    // read in one go; a width of 6 has 8-byte rows and is copied row by row below.
    if (image.bytesPerLine() == width) {
        readPixels(reinterpret_cast<char *>(rows), qint64(width) * height);
        return image;
    }
    QByteArray pixels(qsizetype(width) * height, Qt::Uninitialized);
    readPixels(pixels.data(), pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(rows + qsizetype(y) * image.bytesPerLine(), pixels.constData() + qsizetype(y) * width, size_t(width));
    return image;
}

// RGB888 rows are padded too: 5 pixels take 15 bytes in the input but 16 in the image, hence the
// per-row copy.
QImage decodeRgb8(int width, int height, const uchar *pixels)
{
    QImage image(width, height, QImage::Format_RGB888);
    uchar *rows = image.bits();
    for (int y = 0; y < height; ++y)
        std::memcpy(rows + qsizetype(y) * image.bytesPerLine(), pixels + qsizetype(y) * width * 3, size_t(width) * 3);
    return image;
}

QImage decodeBgra8(int width, int height, const uchar *pixels)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uchar *in = pixels + qsizetype(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4)
            line[x] = qRgb(in[2], in[1], in[0]);
    }
    return image;
}

QImage decodeDxt1(int width, int height, const uchar *blocks)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Blocks run in rows of ceil(width / 4), left to right, top to bottom: a 10-pixel width takes
    // three blocks per row.
    for (int top = 0; top < height; top += 4) {
        for (int left = 0; left < width; left += 4, blocks += 8)
            decodeDxt1Block(blocks, image, left, top);
    }
    return image;
}

} // namespace

qint64 pictureBytes(int format, int width, int height)
{
    const qint64 pixels = qint64(width) * height;
    switch (TextureFormat(format)) {
    case TextureFormat::P8:
        return pixels;
    case TextureFormat::Rgb8:
        return pixels * 3;
    case TextureFormat::Bgra8:
        return pixels * 4;
    case TextureFormat::Dxt1:
        // Each side rounds up to whole 4x4 blocks of 8 bytes: 10x6 pixels is 3 * 2 * 8 = 48 bytes.
        return qint64((width + 3) / 4) * ((height + 3) / 4) * 8;
    }
    // Any number outside TextureFormat; decodePicture then returns a null image without reading
    // anything.
    return -1;
}

QImage decodePicture(int format, int width, int height, const PixelReader &readPixels)
{
    if (TextureFormat(format) == TextureFormat::P8)
        return readP8(width, height, readPixels);
    const qint64 size = pictureBytes(format, width, height);
    if (size < 0)
        return {};
    QByteArray pixels(size, Qt::Uninitialized);
    readPixels(pixels.data(), size);
    const auto *bytes = reinterpret_cast<const uchar *>(pixels.constData());
    switch (TextureFormat(format)) {
    case TextureFormat::P8:
        break;
    case TextureFormat::Rgb8:
        return decodeRgb8(width, height, bytes);
    case TextureFormat::Bgra8:
        return decodeBgra8(width, height, bytes);
    case TextureFormat::Dxt1:
        return decodeDxt1(width, height, bytes);
    }
    return {};
}
