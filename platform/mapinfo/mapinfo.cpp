#include "platform/mapinfo/mapinfo.h"

#include "platform/mapinfo/packagereader.h"
#include "platform/mapinfo/screenshot.h"

#include <QtEndian>
#include <new>
#include <stdexcept>

namespace {

using namespace PackageReading;

// Screenshots are 256 pixels square; a larger picture is not decoded.
constexpr int largestPicture = 1024;
// A person reads a title, an author or a player count of a line, and a few lines on entering a
// level; a map may store megabytes of either.
constexpr qsizetype longestLine = 256;
constexpr qsizetype longestEnterText = 1024;

// A map's level: its information object, and the screenshot it names.
class MapReader : public PackageReader
{
public:
    using PackageReader::PackageReader;

    MapInfo read();

private:
    qint32 readLevel(const ExportEntry &level, MapInfo &info);
    QImage readScreenshot(qint32 reference);
    QList<QRgb> readPalette(qint32 reference);
};

MapInfo notReadable(const QString &why)
{
    MapInfo info;
    info.whyNot = why;
    return info;
}

MapInfo MapReader::read()
{
    try {
        readHeader();
    } catch (const MalformedPackage &malformed) {
        return notReadable(QStringLiteral("not a map we can read: ") + QLatin1StringView(malformed.what));
    }
    if (!m_stream)
        return notReadable(QStringLiteral("not a map we can read"));
    MapInfo info;
    try {
        readExports();
        readNames();
        readImports();
        if (m_keepNames)
            info.needs = needs();
        const ExportEntry *level = exportOfClass(Known::LevelInfo);
        if (!level && m_stream->version() >= 68)
            level = exportOfClass(Known::LevelSummary);
        if (!level) {
            MapInfo none = notReadable(QStringLiteral("the package holds no level"));
            none.needs = std::move(info.needs);
            return none;
        }
        const qint32 screenshot = readLevel(*level, info);
        info.readable = true;
        info.screenshot = readScreenshot(screenshot);
    } catch (const MalformedPackage &malformed) {
        if (!info.readable)
            return notReadable(QStringLiteral("the map is damaged: ") + QLatin1StringView(malformed.what));
        info.screenshot = QImage(); // the level's texts stand; a damaged picture is not shown
    }
    return info;
}

bool isText(const PropertyTag &tag)
{
    return tag.type == PropertyType::String || tag.type == PropertyType::FixedString;
}

qint32 MapReader::readLevel(const ExportEntry &level, MapInfo &info)
{
    enterObject(level);
    qint32 screenshot = 0;
    readProperties([&](const PropertyTag &tag, Known kind) {
        QString *text = nullptr;
        qsizetype longest = longestLine;
        switch (kind) {
        case Known::Title: text = &info.title; break;
        case Known::Author: text = &info.author; break;
        case Known::IdealPlayerCount: text = &info.idealPlayerCount; break;
        case Known::LevelEnterText: text = &info.enterText; longest = longestEnterText; break;
        case Known::Screenshot:
            if (tag.type == PropertyType::Object)
                screenshot = m_stream->compactIndex();
            return;
        case Known::DefaultGameType:
            if (tag.type == PropertyType::Object)
                info.defaultGameType = importPath(m_stream->compactIndex());
            return;
        default:
            return;
        }
        if (isText(tag))
            *text = readStringValue(*m_stream, tag, longest);
    });
    return screenshot;
}

QImage MapReader::readScreenshot(qint32 reference)
{
    const ExportEntry *texture = referencedExport(reference, Known::Texture);
    if (!texture)
        return {};
    PackageStream &in = *m_stream;
    enterObject(*texture);
    const qint64 objectEnd = qint64(texture->offset) + texture->size();
    int format = int(TextureFormat::P8); // stored only when it differs
    qint32 palette = 0;
    readProperties([&](const PropertyTag &tag, Known kind) {
        if (kind == Known::Format && tag.type == PropertyType::Byte && tag.size == 1)
            format = in.u8();
        else if (kind == Known::Palette && tag.type == PropertyType::Object)
            palette = in.compactIndex();
    });
    if (in.compactIndex() <= 0) // no pictures
        return {};
    if (in.version() > 61)
        in.i32(); // where the picture's bytes end
    const qint32 stored = in.compactIndex();
    const qint64 pixelsAt = in.position();
    in.skip(stored);
    // The size follows the pixels. It is read past the window, which still holds the pixels'
    // first bytes, and the palette after the pixels: no byte is read twice.
    char size[8];
    if (in.position() + qint64(sizeof size) > objectEnd)
        throw MalformedPackage{"a picture's size runs past its object"};
    in.readAside(in.position(), size, sizeof size);
    const qint32 width = qFromLittleEndian<qint32>(size);
    const qint32 height = qFromLittleEndian<qint32>(size + 4);
    if (width <= 0 || height <= 0 || width > largestPicture || height > largestPicture)
        return {};
    const qint64 needed = pictureBytes(format, width, height);
    if (needed < 0 || needed > stored)
        return {};
    in.enter(pixelsAt, pixelsAt + needed);
    QImage picture = decodePicture(format, width, height, [&](char *out, qint64 count) { in.bytes(out, count); });
    if (format == int(TextureFormat::P8)) {
        const QList<QRgb> colours = readPalette(palette);
        if (colours.isEmpty())
            return {};
        picture.setColorTable(colours);
    }
    return picture;
}

QList<QRgb> MapReader::readPalette(qint32 reference)
{
    const ExportEntry *palette = referencedExport(reference, Known::Palette);
    if (!palette)
        return {};
    PackageStream &in = *m_stream;
    enterObject(*palette);
    readProperties([](const PropertyTag &, Known) {});
    const qint32 count = in.compactIndex();
    if (count <= 0 || count > 256)
        return {};
    const auto *rgba = reinterpret_cast<const quint8 *>(in.view(qint64(count) * 4).data());
    QList<QRgb> colours(256, qRgb(0, 0, 0)); // an index past a short palette shows black
    QRgb *colour = colours.data();
    for (qint32 i = 0; i < count; ++i, rgba += 4)
        colour[i] = qRgb(rgba[0], rgba[1], rgba[2]);
    return colours;
}

} // namespace

// Nothing the reader meets leaves it: a map it cannot read, for whatever cause, gives no
// information and says why.
MapInfo readMapInfo(ByteSource &source, MapReading reading)
{
    try {
        return MapReader(source, reading == MapReading::WithImports ? MapReader::Keep::Imports : MapReader::Keep::Nothing).read();
    } catch (const std::bad_alloc &) {
        return notReadable(QStringLiteral("not a map we can read: too large to hold in memory"));
    } catch (const std::exception &error) {
        return notReadable(QStringLiteral("not a map we can read: ") + QString::fromLocal8Bit(error.what()));
    }
}

MapInfo readMapInfoFile(const QByteArray &hostPath, MapReading reading)
{
    FileBytes file(hostPath);
    if (file.openError() != 0)
        return notReadable(QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(file.openError())));
    return readMapInfo(file, reading);
}

