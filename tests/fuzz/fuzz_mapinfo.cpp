#include "mutation.h"
#include "packagewriter.h"
#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/mapinfo.h"

#include <cstdlib>

namespace {

// A small whole map: a level with its texts and an 8x8 P8 screenshot with its palette, taking
// a texture from a group of another package, and holding a group of its own.
QByteArray wholeMap()
{
    PackageWriter package(69);
    const qint32 levelInfo = package.importClass("LevelInfo");
    const qint32 texture = package.importClass("Texture");
    const qint32 effects = package.importPackage("Effects", package.importPackage("GenFX"));
    package.importObject("Engine", "Texture", effects, "Flare3");
    const qint32 group = package.addExport(package.importClass("Package"), "Walls", [&](qint64) { return PropertyWriter(package).end(); });
    package.addExport(texture, "Brick", [&](qint64) { return PropertyWriter(package).end(); }, 0, group);
    const qint32 palette = package.addExport(package.importClass("Palette"), "Palette0", [&](qint64) -> QByteArray {
        return PropertyWriter(package).end() + PackageBytes::compactIndex(256) + QByteArray(1024, '\x40');
    });
    const qint32 shot = package.addExport(texture, "Shot", [&](qint64 offset) -> QByteArray {
        const QByteArray head = PropertyWriter(package).object("Palette", palette).intValue("USize", 8).end()
            + PackageBytes::compactIndex(1);
        return head + PackageBytes::i32(qint32(offset + head.size() + 4 + 2 + 64)) + PackageBytes::compactIndex(64)
            + QByteArray(64, '\x07') + PackageBytes::i32(8) + PackageBytes::i32(8) + PackageBytes::u8(3) + PackageBytes::u8(3);
    });
    package.addExport(levelInfo, "LevelInfo0", [&](qint64) -> QByteArray {
        return PropertyWriter(package).string("Title", "Fuzz").string("Author", "Me").object("Screenshot", shot).end();
    }, 0x02000000);
    return package.build();
}

// A package's tables give no paths where they give no information; where they do, no path is
// longer than the names of its chain of outers, which the tables bound.
void checkTables(const QByteArray &bytes)
{
    MemoryBytes source(bytes);
    const PackageTables tables = readPackageTables(source);
    if (!tables.readable && (tables.whyNot.isEmpty() || !tables.needs.isEmpty() || !tables.objects.isEmpty()))
        std::abort();
    for (const QByteArray *list : {&tables.needs.packages, &tables.needs.objects, &tables.objects}) {
        if (!list->isEmpty() && !list->endsWith('\n'))
            std::abort();
    }
}

void check(const QByteArray &bytes)
{
    checkTables(bytes);
    MemoryBytes source(bytes);
    const MapInfo info = readMapInfo(source, MapReading::WithImports);
    if (!info.readable && info.whyNot.isEmpty())
        std::abort();
    if (!info.screenshot.isNull() && (info.screenshot.width() > 1024 || info.screenshot.height() > 1024))
        std::abort();
    if (info.title.size() > bytes.size() || info.author.size() > bytes.size())
        std::abort();
}

} // namespace

// Any bytes read as a map, and the same bytes as changes to a whole small map, so that the
// fuzzer reaches the level and its picture and not only the header's checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray whole = wholeMap();
    check(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    check(mutated(whole, data, size));
    return 0;
}
