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

// A package far larger than the fuzzer's input: thousands of imports and exports whose
// outers the input chooses, each a few entries back (so that chains run deep) or anywhere
// (so that they meet in circles), under a level taking an object from the deepest.
QByteArray chained(const uint8_t *data, size_t size)
{
    if (size < 2)
        return {};
    PackageWriter package(69);
    const int count = 200 * (1 + data[0] % 16);
    const auto outerOf = [&](int i) {
        const uint8_t step = data[1 + size_t(i) % (size - 1)];
        return step & 0x80 ? int(step & 0x7F) * 997 % (i + 1) : std::max(0, i - 1 - (step & 3));
    };
    qint32 import = package.importPackage("Deep");
    for (int i = 1; i < count; ++i)
        import = package.importObject("Core", "Package", -(outerOf(i) + 1), "Group");
    package.importObject("Engine", "Texture", import, "Flare");
    const qint32 group = package.importClass("Package");
    const auto empty = [&package](qint64) { return PropertyWriter(package).end(); };
    for (int i = 0; i < count; ++i)
        package.addExport(group, "Walls", empty, 0, i == 0 ? 0 : outerOf(i) + 1);
    package.addExport(package.importClass("LevelInfo"), "LevelInfo0", empty);
    return package.build();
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

// Any bytes read as a map, the same bytes as changes to a whole small map, so that the fuzzer
// reaches the level and its picture and not only the header's checks, and as the outers of a
// package of thousands of objects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray whole = wholeMap();
    check(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    check(mutated(whole, data, size));
    check(chained(data, size));
    return 0;
}
