/*
 * Tests a reader that pulls a level's title, author, player count, enter text, screenshot and
 * default game type out of package files, and the reasons it gives when it cannot. Most tests
 * build packages in memory with PackageWriter and PropertyWriter and pass them to readMapInfo
 * through MemoryBytes. Others go through FileBytes on files in a TestTree. The low-level decoders
 * for compact indices, property tags and name entries are checked on their own through
 * PackageStream and ByteCursor. A real map from the fixture pins known values and is then cut and
 * randomly changed to check that results stay within bounds. RecordingBytes and FileBytes keep a
 * record of each read, which lets tests limit how much of a file the reader may touch.
 */
#include "mapfixture.h"
#include "packagewriter.h"
#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/mapinfo/packagestream.h"
#include "testtree.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace PackageBytes;

namespace {

// The top picture's RGB bytes, row by row from the top.
QByteArray rgbRows(const QImage &image)
{
    // Converting to RGB888 first makes indexed and other formats hash alike. Copying width * 3
    // bytes per scanline leaves out the padding Qt adds to align each scanline to four bytes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return rows;
}

// The MemoryBytes lives only for this call. The default reading, Information, leaves
// defaultGameType empty, as defaultGameTypeIsTheClassImported checks.
MapInfo readBytes(const QByteArray &bytes, MapReading reading = MapReading::Information)
{
    MemoryBytes source(bytes);
    return readMapInfo(source, reading);
}

// Bytes in memory that note which of them the reader asked for.
class RecordingBytes : public MemoryBytes
{
public:
    using MemoryBytes::MemoryBytes;
    // The range is recorded before delegating, so failed reads are counted too: the records show
    // what was asked for, not what succeeded.
    bool read(qint64 offset, char *out, qint64 length) override
    {
        ranges.emplace_back(offset, length);
        return MemoryBytes::read(offset, out, length);
    }
    qint64 bytesRead() const
    {
        // Repeated or overlapping requests each add their full length, so the total can exceed the
        // number of distinct bytes read.
        qint64 total = 0;
        for (const auto &range : ranges)
            total += range.second;
        return total;
    }
    bool wasRead(qint64 at) const
    {
        // The test is half-open: a request (10, 4) covers offsets 10 to 13 but not 14.
        return std::any_of(ranges.begin(), ranges.end(), [at](const auto &range) {
            return at >= range.first && at < range.first + range.second;
        });
    }
    // Holds (offset, length) pairs in the order they were requested.
    std::vector<std::pair<qint64, qint64>> ranges;
};

// A level with the given properties and, when pictureFormat is not negative, a screenshot of
// 8x4 pixels in that format, with a palette for P8.
QByteArray levelPackage(int version, const std::function<void(PropertyWriter &)> &levelProperties,
                        int pictureFormat = -1, const QByteArray &pixels = {})
{
    // Each export callback below captures this shared pointer by copy, so all of them build
    // against the same writer.
    auto package = std::make_shared<PackageWriter>(version);
    const qint32 levelInfoClass = package->importClass("LevelInfo");
    const qint32 textureClass = package->importClass("Texture");
    const qint32 paletteClass = package->importClass("Palette");
    qint32 screenshot = 0;
    if (pictureFormat >= 0) {
        // Writes an empty property list, a compact count of 256, then 256 four-byte entries of (i,
        // 255 - i, i / 2, 0).
        const qint32 palette = package->addExport(paletteClass, "Palette1", [package](qint64) -> QByteArray {
            QByteArray colours;
            for (int i = 0; i < 256; ++i)
                colours.append(char(i)).append(char(255 - i)).append(char(i / 2)).append('\0');
            return PropertyWriter(*package).end() + compactIndex(256) + colours;
        });
        // The callback gets the file offset where this export's data begins. For example, at
        // offset 1000 with 20 bytes of properties and count, the 32-pixel mip is 1 + 32 = 33
        // bytes, so the stored position is 1000 + 20 + 4 + 33 = 1057.
        screenshot = package->addExport(textureClass, "Shot", [=](qint64 offset) -> QByteArray {
            PropertyWriter properties(*package);
            // Format 0 is never written, so these rows need the reader to treat a missing Format
            // as 0.
            if (pictureFormat != 0)
                properties.byteValue("Format", quint8(pictureFormat));
            properties.object("Palette", palette).intValue("USize", 8).intValue("VSize", 4);
            // A compact count of one follows the properties, then the pixel bytes, each run
            // prefixed with its compact length.
            QByteArray serial = properties.end() + compactIndex(1);
            const QByteArray mip = compactIndex(pixels.size()) + pixels;
            // Only versions above 61 store this four-byte position. The + 4 counts the position
            // field itself, which sits between the count and the pixels.
            if (version > 61) // the position just past the picture's bytes
                serial += i32(qint32(offset + serial.size() + 4 + mip.size()));
            return serial + mip + i32(8) + i32(4) + u8(3) + u8(2);
        });
    }
    package->addExport(levelInfoClass, "LevelInfo1", [=](qint64) -> QByteArray {
        PropertyWriter properties(*package);
        levelProperties(properties);
        if (screenshot)
            properties.object("Screenshot", screenshot);
        return properties.end();
    });
    // Lays out the package; the callbacks above produce each export's bytes during this call.
    return package->build();
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot with a _data partner runs once per
// row its partner adds.
class TestMapInfo : public QObject
{
    Q_OBJECT
private slots:
    void compactIndices_data();
    void compactIndices();
    void propertyTags_data();
    void propertyTags();
    void nameEntries_data();
    void nameEntries();

    void realMap();
    void realMapReadsOnlyWhatItNeeds();

    void levels_data();
    void levels();
    void pictures_data();
    void pictures();
    void notMaps_data();
    void notMaps();
    void filesThatCannotBeRead();
    void tablesAreReadNoFurtherThanTheirEntries();
    void longTextsAreCut_data();
    void longTextsAreCut();
    void defaultGameTypeIsTheClassImported();
    void chainsOfOuters_data();
    void chainsOfOuters();

    void everyTruncationOfTheRealMap();
    void randomChangesToTheRealMap();
};

// The rows follow the compact index layout. In the first byte, bit 7 is the sign, bit 6 means
// "more" and bits 0 to 5 are value. Each later byte gives seven value bits and a "more" flag in
// bit 7, placed at shifts 6, 13, 20 and 27. For example, 41 01 gives 1 + (1 << 6) = 65. The fifth
// byte may only fill the bits left below 32.
void TestMapInfo::compactIndices_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("length");

    QTest::newRow("zero") << QByteArray::fromHex("00") << true << 0 << 1;
    QTest::newRow("one byte, largest") << QByteArray::fromHex("3f") << true << 63 << 1;
    QTest::newRow("negative one byte") << QByteArray::fromHex("85") << true << -5 << 1;
    QTest::newRow("0x80 is zero") << QByteArray::fromHex("80") << true << 0 << 1;
    QTest::newRow("two bytes: 64") << QByteArray::fromHex("4001") << true << 64 << 2;
    QTest::newRow("two bytes: 65 is 1 + 1<<6") << QByteArray::fromHex("4101") << true << 65 << 2;
    QTest::newRow("two bytes, largest") << QByteArray::fromHex("7f7f") << true << 8191 << 2;
    QTest::newRow("three bytes: 8192") << QByteArray::fromHex("408001") << true << 8192 << 3;
    QTest::newRow("negative three bytes") << QByteArray::fromHex("c08001") << true << -8192 << 3;
    QTest::newRow("four bytes: 1<<20") << QByteArray::fromHex("40808001") << true << (1 << 20) << 4;
    QTest::newRow("five bytes: 1<<27") << QByteArray::fromHex("4080808001") << true << (1 << 27) << 5;
    QTest::newRow("five bytes, largest int") << QByteArray::fromHex("7fffffff0f") << true << 0x7FFFFFFF << 5;
    QTest::newRow("five bytes, the fifth's top bit is value") << QByteArray::fromHex("4080808081") << false << 0 << 0;
    QTest::newRow("beyond 32 bits") << QByteArray::fromHex("7fffffff1f") << false << 0 << 0;
    QTest::newRow("cut short after 'more'") << QByteArray::fromHex("40") << false << 0 << 0;
    QTest::newRow("cut short in the middle") << QByteArray::fromHex("4080") << false << 0 << 0;
    QTest::newRow("nothing") << QByteArray() << false << 0 << 0;
}

void TestMapInfo::compactIndices()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QFETCH(int, length);
    // The trailing bytes sit outside the entered range. A reader that ignored the bound would read
    // them instead of failing on the cut-short rows.
    MemoryBytes source(bytes + "tail");
    PackageStream stream(source, 69);
    // Limits the stream to exactly the index bytes, so running past them throws MalformedPackage.
    stream.enter(0, bytes.size());
    try {
        const qint32 read = stream.compactIndex();
        QVERIFY2(valid, "a bad index was accepted");
        QCOMPARE(read, value);
        // The position is the number of bytes consumed, so it also checks that the reader stopped
        // where the index ends.
        QCOMPARE(stream.position(), length);
    } catch (const MalformedPackage &) {
        QVERIFY2(!valid, "a good index was refused");
    }
    // What the writer in the tests makes reads back the same.
    if (valid) {
        // A round trip through the tests' writer guards the other tests, which rely on it to build
        // packages.
        MemoryBytes written(compactIndex(value));
        PackageStream again(written, 69);
        again.enter(0, written.size());
        QCOMPARE(again.compactIndex(), value);
    }
}

// The size codes map as follows: 0 to 1 byte, 1 to 2, 2 to 4, 3 to 12 and 4 to 16, while 5, 6 and
// 7 take the size from a following 1-, 2- or 4-byte field. An array index's top bits choose its
// length: 81 23 gives (0x81 & 0x7f) << 8 | 0x23 = 0x123. Type 10 puts a compact struct name before
// any size field.
void TestMapInfo::propertyTags_data()
{
    QTest::addColumn<QByteArray>("bytes"); // after the tag's name
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("arrayIndex");
    QTest::addColumn<bool>("boolValue");
    QTest::addColumn<int>("structName");
    QTest::addColumn<int>("tagLength");

    // info byte: type in bits 0-3, size code in 4-6, array flag in 7
    QTest::newRow("int, size code 2") << QByteArray::fromHex("22" "01000000") << 2 << qint64(4) << 0 << false << -1 << 1;
    QTest::newRow("bool true lives in the tag") << QByteArray::fromHex("83") << 3 << qint64(1) << 0 << true << -1 << 1;
    QTest::newRow("bool false") << QByteArray::fromHex("03") << 3 << qint64(1) << 0 << false << -1 << 1;
    QTest::newRow("byte, code 0") << QByteArray::fromHex("01" "07") << 1 << qint64(1) << 0 << false << -1 << 1;
    QTest::newRow("vector, code 3 is 12") << QByteArray::fromHex("3b") + QByteArray(12, 0) << 11 << qint64(12) << 0 << false << -1 << 1;
    QTest::newRow("code 4 is 16") << QByteArray::fromHex("4a" "05") + QByteArray(16, 0) << 10 << qint64(16) << 0 << false << 5 << 2;
    QTest::newRow("size code 5: a byte") << QByteArray::fromHex("5d" "09") + QByteArray(9, 0) << 13 << qint64(9) << 0 << false << -1 << 2;
    QTest::newRow("size code 6: two bytes") << QByteArray::fromHex("6d" "0401") + QByteArray(260, 0) << 13 << qint64(260) << 0 << false << -1 << 3;
    QTest::newRow("size code 7: four bytes") << QByteArray::fromHex("7d" "05000100") + QByteArray(65541, 0) << 13 << qint64(65541) << 0 << false << -1 << 5;
    QTest::newRow("struct name before the size") << QByteArray::fromHex("5a" "4001" "03") + QByteArray(3, 0) << 10 << qint64(3) << 0 << false << 64 << 4;
    QTest::newRow("array index, one byte") << QByteArray::fromHex("a2" "05") + QByteArray(4, 0) << 2 << qint64(4) << 5 << false << -1 << 2;
    QTest::newRow("array index, two bytes") << QByteArray::fromHex("a2" "8123") + QByteArray(4, 0) << 2 << qint64(4) << 0x123 << false << -1 << 3;
    QTest::newRow("array index, four bytes") << QByteArray::fromHex("a2" "c1234567") + QByteArray(4, 0) << 2 << qint64(4) << 0x1234567 << false << -1 << 5;
}

void TestMapInfo::propertyTags()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(qint64, size);
    QFETCH(int, arrayIndex);
    QFETCH(bool, boolValue);
    QFETCH(int, structName);
    QFETCH(int, tagLength);
    MemoryBytes source(bytes);
    PackageStream stream(source, 69);
    stream.enter(0, bytes.size());
    // The name index 7 is passed as if already read, so the tag's name must echo it; the stream
    // starts at the info byte.
    const PropertyTag tag = readTagAfterName(stream, 7);
    QCOMPARE(tag.name, 7);
    QCOMPARE(int(tag.type), type);
    QCOMPARE(tag.size, size);
    QCOMPARE(tag.arrayIndex, arrayIndex);
    QCOMPARE(tag.boolValue, boolValue);
    QCOMPARE(tag.structName, structName);
    // The tag ends before its value, so tagLength counts only the info byte, the struct name, the
    // size and the array index.
    QCOMPARE(stream.position(), tagLength);

    // A value that runs past its object is refused at its tag.
    if (type != 3) {
        // One byte short of tag.size must throw while the tag is read, before any attempt to read
        // the value.
        MemoryBytes cut(bytes.left(bytes.size() - 1));
        PackageStream short_(cut, 69);
        short_.enter(0, cut.size());
        QVERIFY_THROWS_EXCEPTION(MalformedPackage, readTagAfterName(short_, 7));
    }
}

// Below 64, a name runs up to a NUL. From 64 on, a compact length that counts the NUL comes first.
// Each entry ends with four flag bytes. For example, 63 characters plus the NUL make 64, which
// takes the two-byte count 40 01, so the entry is 2 + 64 + 4 = 70 bytes.
void TestMapInfo::nameEntries_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("length");

    const QByteArray flags = QByteArray::fromHex("10000704");
    QTest::newRow("61: up to a NUL") << 61 << QByteArray("Title\0", 6) + flags << QByteArray("Title") << 10;
    QTest::newRow("63: still up to a NUL") << 63 << QByteArray("None\0", 5) + flags << QByteArray("None") << 9;
    QTest::newRow("64: counted, NUL included") << 64 << QByteArray::fromHex("06") + QByteArray("Title\0", 6) + flags
                                               << QByteArray("Title") << 11;
    const QByteArray long64(64, 'n');
    QTest::newRow("69: 64 bytes with the NUL need a two-byte count") << 69 << QByteArray::fromHex("4001") + long64.left(63) + '\0' + flags
                                                                     << long64.left(63) << 2 + 64 + 4;
    QTest::newRow("69: 63 bytes with the NUL fit one byte") << 69 << QByteArray::fromHex("3f") + long64.left(62) + '\0' + flags
                                                            << long64.left(62) << 1 + 63 + 4;
    QTest::newRow("69: a 64-character name") << 69 << QByteArray::fromHex("4101") + long64 + '\0' + flags
                                             << long64 << 2 + 65 + 4;
}

void TestMapInfo::nameEntries()
{
    QFETCH(int, version);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, name);
    QFETCH(int, length);
    // The writer's output must equal the hand-made bytes, so the packages other tests build share
    // this layout.
    QCOMPARE(nameEntry(version, name), bytes); // the writer agrees with the hand-made bytes
    const QByteArray table = bytes + "next";
    ByteCursor cursor(table.constData(), table.constData() + table.size(), version);
    QCOMPARE(readNameEntry(cursor).toByteArray(), name);
    // Four bytes left means the entry's flags were consumed and the following "next" was not
    // touched.
    QCOMPARE(cursor.remaining(), 4);
    QCOMPARE(bytes.size(), length);
    // Dropping the last flag byte must fail rather than return a name from a partial entry.
    ByteCursor cut(bytes.constData(), bytes.constData() + bytes.size() - 1, version);
    QVERIFY_THROWS_EXCEPTION(MalformedPackage, readNameEntry(cut));
}

// The values come from readers other than ours.
void TestMapInfo::realMap()
{
    const MapInfo info = readBytes(::realMap());
    // When a read fails, whyNot becomes the failure message.
    QVERIFY2(info.readable, qPrintable(info.whyNot));
    QCOMPARE(info.title, QStringLiteral("City Street"));
    QCOMPARE(info.author, QStringLiteral("Kenneth \"Shrimp\" Watson"));
    QCOMPARE(info.idealPlayerCount, QString());
    QCOMPARE(info.screenshot.size(), QSize(256, 256));
    QCOMPARE(info.screenshot.format(), QImage::Format_Indexed8);
    QCOMPARE(QCryptographicHash::hash(rgbRows(info.screenshot), QCryptographicHash::Sha256).toHex(),
             QByteArray("b8598d88b90791969ac2eadb32697c70d0b3faa42a7359168dc141c03a4dcc2f"));
    // Checks one decoded pixel directly, besides the hash of all the rows.
    QCOMPARE(QColor(info.screenshot.pixel(128, 128)).name(), QStringLiteral("#26231c"));
}

void TestMapInfo::realMapReadsOnlyWhatItNeeds()
{
    // The map is written to a real file so that FileBytes, not memory, does the reading.
    TestTree tree;
    tree.file(QStringLiteral("CityStreet.unr"), ::realMap());
    FileBytes file(QFile::encodeName(tree.path(QStringLiteral("CityStreet.unr"))));
    QCOMPARE(file.openError(), 0);
    const MapInfo info = readMapInfo(file);
    QVERIFY(info.readable);
    QVERIFY(!info.screenshot.isNull());
    // The whole title, author and screenshot must come from at most 200 KiB, fetched in at most 16
    // reads.
    QVERIFY2(file.bytesRead() <= 200 * 1024, qPrintable(QString::number(file.bytesRead())));
    QVERIFY2(file.ranges().size() <= 16, qPrintable(QString::number(file.ranges().size())));
}

void TestMapInfo::levels_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("players");
    QTest::addColumn<QString>("enterText");

    // These rest on the writer in the tests: no real file here is that old or holds such text.
    QTest::newRow("60: NUL-terminated names, strings up to a NUL")
        << levelPackage(60, [](PropertyWriter &p) { p.string("Title", "Old Keep").string("Author", "Ann"); })
        << "Old Keep" << "Ann" << "" << "";
    // The fixed string is 32 bytes; the title must stop at its NUL rather than at the field's end.
    QTest::newRow("61: a fixed string within its size")
        << levelPackage(61, [](PropertyWriter &p) { p.fixedString("Title", "Fixed", 32).string("IdealPlayerCount", "4-10"); })
        << "Fixed" << "" << "4-10" << "";
    // Under Windows-1252, E9, 80 and 96 become é, € and –; plain Latin-1 would give control
    // characters for the last two.
    QTest::newRow("66: Windows-1252 beyond ASCII")
        << levelPackage(66, [](PropertyWriter &p) { p.string("Title", "Caf\xe9 \x80 \x96").string("LevelEnterText", "Welcome!"); })
        << QStringLiteral("Café € –") << "" << "" << "Welcome!";
    QTest::newRow("69: UTF-16 strings")
        << levelPackage(69, [](PropertyWriter &p) { p.utf16String("Title", QStringLiteral("Żółw 🐢")).utf16String("Author", QStringLiteral("Ørn")); })
        << QStringLiteral("Żółw 🐢") << QStringLiteral("Ørn") << "" << "";
    QTest::newRow("69: names compare ignoring case")
        << levelPackage(69, [](PropertyWriter &p) { p.string("TITLE", "Loud").string("author", "quiet"); })
        << "Loud" << "quiet" << "" << "";
    // Tab, newline and DEL are dropped, while angle brackets stay as literal text.
    QTest::newRow("markup stays text, control characters go")
        << levelPackage(69, [](PropertyWriter &p) { p.string("Title", "<b>Bold</b>\tmap\n\x7f").string("IdealPlayerCount", "Up to 6"); })
        << "<b>Bold</b>map" << "" << "Up to 6" << "";
    QTest::newRow("other properties, arrays and structs are passed over")
        << levelPackage(69, [](PropertyWriter &p) {
               // The first Title tag has array index 2 and must not be taken. Weather is a 7-byte
               // struct and bLonely a bool with no value bytes; each is skipped by its tag alone.
               // Only the later Title at index 0 counts.
               p.intValue("Gravity", -950).tag("Title", 13, compactIndex(6) + "Wrong" + '\0', 2)
                   .tag("Weather", 10, QByteArray(7, 'x')).tag("bLonely", 3, {}).string("Title", "Right");
           })
        << "Right" << "" << "" << "";
    QTest::newRow("nothing stored") << levelPackage(69, [](PropertyWriter &) {}) << "" << "" << "" << "";

    // Found by class, whatever the object's name; a state frame comes before the properties.
    PackageWriter framed(69);
    const qint32 levelInfo = framed.importClass("LevelInfo");
    // The callbacks capture the writer by reference; it stays in scope until build() below.
    framed.addExport(framed.importClass("ZoneInfo"), "LevelInfo0", [&](qint64) -> QByteArray {
        return PropertyWriter(framed).string("Title", "Not a level").end();
    });
    framed.addExport(levelInfo, "Whatever7", [&](qint64) -> QByteArray {
        // These fields come before the property list in this export, so the reader must step over
        // them to reach Title.
        return compactIndex(3) + compactIndex(2) + QByteArray(8, 0) + i32(0) + compactIndex(9)
            + PropertyWriter(framed).string("Title", "Framed").end();
    }, 0x02000000);
    QTest::newRow("by class, after a state frame") << framed.build() << "Framed" << "" << "" << "";

    // This package has no LevelInfo export, so the fields must come from the LevelSummary export
    // instead.
    PackageWriter summary(68);
    summary.addExport(summary.importClass("LevelSummary"), "LevelSummary", [&](qint64) -> QByteArray {
        return PropertyWriter(summary).string("Title", "Summed").string("Author", "Bo").string("IdealPlayerCount", "2").end();
    });
    QTest::newRow("68: the level summary when there is no level info") << summary.build() << "Summed" << "Bo" << "2" << "";
}

void TestMapInfo::levels()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, players);
    QFETCH(QString, enterText);
    const MapInfo info = readBytes(package);
    QVERIFY2(info.readable, qPrintable(info.whyNot));
    QCOMPARE(info.title, title);
    QCOMPARE(info.author, author);
    QCOMPARE(info.idealPlayerCount, players);
    QCOMPARE(info.enterText, enterText);
    // No row adds a screenshot, so a picture here would come from the wrong object.
    QVERIFY(info.screenshot.isNull());
}

void TestMapInfo::defaultGameTypeIsTheClassImported()
{
    PackageWriter package(69);
    const qint32 levelInfo = package.importClass("LevelInfo");
    // The import's class is Class in Core, its outer is the imported package, and its name is
    // DarkMatch. The expected string joins the outer's name and the object's name with a dot.
    const qint32 darkMatch = package.importObject("Core", "Class", package.importPackage("UnrealI"), "DarkMatch");
    package.addExport(levelInfo, "LevelInfo0", [&](qint64) -> QByteArray {
        return PropertyWriter(package).string("Title", "Dark").object("DefaultGameType", darkMatch).end();
    });
    const QByteArray bytes = package.build();
    QCOMPARE(readBytes(bytes, MapReading::WithImports).defaultGameType, QStringLiteral("UnrealI.DarkMatch"));
    // Told only where the imports are kept; the title is read either way.
    const MapInfo information = readBytes(bytes);
    QCOMPARE(information.title, QStringLiteral("Dark"));
    QCOMPARE(information.defaultGameType, QString());
}

void TestMapInfo::pictures_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("pixels");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("bottomRight");

    // 8x4 is 32 pixels. Pixel i holds index i * 8, so the last pixel, index 248, maps to (248, 7,
    // 124) and the first, index 0, to (0, 255, 0).
    QByteArray indices(32, 0);
    for (int i = 0; i < 32; ++i)
        indices[i] = char(i * 8);
    // The test palette's entry i is (i, 255 - i, i / 2).
    QTest::newRow("P8, 69") << 69 << 0 << indices << true << QColor(0, 255, 0) << QColor(248, 7, 124);
    // Version 61 leaves out the four-byte position, so the reader must find the pixels without it.
    QTest::newRow("P8, 61: mips without their position") << 61 << 0 << indices << true << QColor(0, 255, 0) << QColor(248, 7, 124);
    QByteArray rgb;
    // Three bytes per pixel in R, G, B order, so pixel 31 is (31, 100, 200).
    for (int i = 0; i < 32; ++i)
        rgb.append(char(i)).append(char(100)).append(char(200));
    QTest::newRow("RGB8") << 69 << 4 << rgb << true << QColor(0, 100, 200) << QColor(31, 100, 200);
    QByteArray bgra;
    // The byte order is B, G, R, A; reading it back as R, G, B yields (i, 100, 200), the same
    // colours as the RGB8 row.
    for (int i = 0; i < 32; ++i)
        bgra.append(char(200)).append(char(100)).append(char(i)).append('\0');
    QTest::newRow("BGRA8, alpha ignored") << 69 << 5 << bgra << true << QColor(0, 100, 200) << QColor(31, 100, 200);
    // Two 4x4 blocks: pure red (0xF800, index 0) everywhere, then white (index 1 of 0x001F to
    // 0xFFFF) everywhere.
    const QByteArray red = u16(0xF800) + u16(0x0000) + QByteArray(4, '\0');
    const QByteArray blueWhite = u16(0x001F) + u16(0xFFFF) + QByteArray(4, '\x55');
    QTest::newRow("DXT1") << 69 << 3 << red + blueWhite << true << QColor(255, 0, 0) << QColor(255, 255, 255);
    // A format the reader does not decode must leave the screenshot null while the texts are still
    // read.
    QTest::newRow("a format that cannot be shown") << 69 << 7 << QByteArray(64, 'x') << false << QColor() << QColor();
    // Thirty-one bytes for thirty-two pixels must give no picture at all, not a partial one.
    QTest::newRow("fewer bytes than the size needs") << 69 << 0 << indices.left(31) << false << QColor() << QColor();
}

void TestMapInfo::pictures()
{
    QFETCH(int, version);
    QFETCH(int, format);
    QFETCH(QByteArray, pixels);
    QFETCH(bool, shown);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);
    const MapInfo info = readBytes(levelPackage(version, [](PropertyWriter &p) { p.string("Title", "Pictured"); }, format, pixels));
    QVERIFY2(info.readable, qPrintable(info.whyNot));
    // The title must be correct even when the picture is rejected.
    QCOMPARE(info.title, QStringLiteral("Pictured")); // texts stand whatever the picture
    QCOMPARE(info.screenshot.isNull(), !shown);
    if (!shown)
        return;
    QCOMPARE(info.screenshot.size(), QSize(8, 4));
    QCOMPARE(info.screenshot.pixelColor(0, 0), topLeft);
    QCOMPARE(info.screenshot.pixelColor(7, 3), bottomRight);
}

void TestMapInfo::notMaps_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");

    const QByteArray good = levelPackage(69, [](PropertyWriter &p) { p.string("Title", "T"); });
    QTest::newRow("empty") << QByteArray() << "not a map we can read";
    QTest::newRow("a text file") << QByteArray("Just some text, long enough to fill a package header.") << "not a map we can read";
    // Byte 4 holds the version. 59, 70 and 100 lie outside the versions the other tests read.
    for (const int version : {59, 70, 100}) {
        QByteArray other = good;
        other[4] = char(version);
        QTest::addRow("version %d", version) << other << "not a map we can read";
    }
    QByteArray licensed = good;
    // Byte 6 is changed; the package must still read with no reason given.
    licensed[6] = char(227);
    QTest::newRow("any licensee is read") << licensed << "";

    PackageWriter textures(69);
    textures.addExport(textures.importClass("Texture"), "Wall", [&](qint64) -> QByteArray { return PropertyWriter(textures).end(); });
    QTest::newRow("a package without a level") << textures.build() << "the package holds no level";

    QByteArray hugeCount = good;
    // Bytes 12 to 15 hold the name count, and a count this large cannot fit the file.
    hugeCount.replace(12, 4, i32(0x7FFFFFF0));
    QTest::newRow("a name count beyond the file") << hugeCount << "not a map we can read: a table does not fit the file";
    QByteArray farOffset = good;
    // Bytes 24 to 27 are replaced with a position one byte past the file's end.
    farOffset.replace(24, 4, i32(good.size() + 1));
    QTest::newRow("an export table past the end") << farOffset << "not a map we can read: a table does not fit the file";
    // Thirty bytes is shorter than a package header.
    QTest::newRow("a header cut short") << good.left(30) << "not a map we can read: too short for a package";
    PackageWriter badName(69);
    // The level's data begins with name index 60, past the name table's entries.
    badName.addExport(badName.importClass("LevelInfo"), "LevelInfo0", [](qint64) -> QByteArray { return compactIndex(60) + QByteArray(8, 0); });
    QTest::newRow("a property named past the name table") << badName.build() << "the map is damaged";
}

void TestMapInfo::notMaps()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const MapInfo info = readBytes(bytes);
    QCOMPARE(info.readable, why.isEmpty());
    // An empty why means the package was read with no reason given. Otherwise the reason must
    // start with why, and any detail may follow it.
    QVERIFY2(why.isEmpty() ? info.whyNot.isEmpty() : info.whyNot.startsWith(why), qPrintable(info.whyNot));
}

// A package whose objects name each other as outers thousands deep: real ones hold a package,
// a group or two and the object. Such a chain is damage, told as any is, and costs its length.
void TestMapInfo::chainsOfOuters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asAMap"); // read as a map with its imports, else as a package's tables
    QTest::addColumn<QString>("why");  // empty: read, with the object's path

    // This builds one package import, depth - 1 groups each inside the previous one, and a texture
    // in the innermost. The LevelInfo export makes the result a map.
    const auto withImports = [](int depth) {
        PackageWriter package(69);
        qint32 outer = package.importPackage("Deep");
        for (int i = 1; i < depth; ++i)
            outer = package.importObject("Core", "Package", outer, "Group");
        package.importObject("Engine", "Texture", outer, "Flare");
        package.addExport(package.importClass("LevelInfo"), "LevelInfo0", [&package](qint64) { return PropertyWriter(package).end(); });
        return package.build();
    };
    // Each export's outer is the export added before it, and the first has outer 0.
    const auto withExports = [](int depth) {
        PackageWriter package(69);
        const qint32 group = package.importClass("Package");
        const auto empty = [&package](qint64) { return PropertyWriter(package).end(); };
        qint32 outer = 0;
        for (int i = 0; i < depth; ++i)
            outer = package.addExport(group, "Group", empty, 0, outer);
        return package.build();
    };
    QTest::newRow("imports 200,000 deep") << withImports(200'000) << true << "the map is damaged: an object's outers run deeper";
    QTest::newRow("exports 200,000 deep") << withExports(200'000) << false << "the package is damaged: an object's outers run deeper";
    // The empty bytes are a marker; the circular package is built in chainsOfOuters itself.
    QTest::newRow("imports in a circle") << QByteArray() << true << "the map is damaged: an object's outers run deeper";
    QTest::newRow("imports 20 deep") << withImports(20) << true << "";
    QTest::newRow("exports 20 deep") << withExports(20) << false << "";
}

void TestMapInfo::chainsOfOuters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asAMap);
    QFETCH(QString, why);
    // Import outers are negative: -1 is the first import and -2 the second, so A and B point at
    // each other.
    if (bytes.isEmpty()) {
        // Two imports, each the other's outer.
        PackageWriter package(69);
        package.importObject("Core", "Package", -2, "A");
        package.importObject("Engine", "Texture", -1, "B");
        package.addExport(package.importClass("LevelInfo"), "LevelInfo0", [&package](qint64) { return PropertyWriter(package).end(); });
        bytes = package.build();
    }
    MemoryBytes source(bytes);
    if (asAMap) {
        const MapInfo info = readMapInfo(source, MapReading::WithImports);
        QVERIFY2(why.isEmpty() ? info.whyNot.isEmpty() : info.whyNot.startsWith(why), qPrintable(info.whyNot));
        // The resolved path of the texture begins with the package and the group chain, joined by
        // dots.
        if (why.isEmpty())
            QVERIFY(info.needs.objects.startsWith("Deep.Group.Group."));
    } else {
        const PackageTables tables = readPackageTables(source);
        QVERIFY2(why.isEmpty() ? tables.whyNot.isEmpty() : tables.whyNot.startsWith(why), qPrintable(tables.whyNot));
        QCOMPARE(tables.readable, why.isEmpty());
        if (why.isEmpty())
            QVERIFY(tables.objects.contains(QByteArray(QByteArrayList(20, "Group").join('.') + '\n')));
    }
}

void TestMapInfo::filesThatCannotBeRead()
{
    TestTree tree;
    tree.folder(QStringLiteral("Folder.unr"));
    // Both a missing path and a folder must report that they cannot be opened, not damage.
    QVERIFY(readMapInfoFile(QFile::encodeName(tree.path(QStringLiteral("Missing.unr")))).whyNot.startsWith(u"cannot be opened"));
    QVERIFY(readMapInfoFile(QFile::encodeName(tree.path(QStringLiteral("Folder.unr")))).whyNot.startsWith(u"cannot be opened"));
    const QByteArray fifo = QFile::encodeName(tree.path(QStringLiteral("Pipe.unr")));
    // A FIFO with no writer would block a plain open for reading, so the test would hang if the
    // reader waited.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QVERIFY(!readMapInfoFile(fifo).readable); // and it does not wait for a writer
}

// A sparse file claims a size of 100 GB, and its name table, the last in the file, a million
// entries: it is read no further than a million of the longest names, and a window at a time.
void TestMapInfo::tablesAreReadNoFurtherThanTheirEntries()
{
    QByteArray bytes = levelPackage(69, [](PropertyWriter &p) { p.string("Title", "T"); });
    // This sets the name count to 1 << 20.
    bytes.replace(12, 4, i32(1 << 20));
    // The name table's offset moves to the file's end, so its entries lie in the zero-filled
    // region made below.
    bytes.replace(16, 4, i32(qint32(bytes.size())));
    TestTree tree;
    tree.file(QStringLiteral("Sparse.unr"), bytes);
    const QByteArray path = QFile::encodeName(tree.path(QStringLiteral("Sparse.unr")));
    // Extending to 100 GiB leaves a hole that reads back as zeros, each zero run forming empty
    // names.
    QCOMPARE(::truncate(path.constData(), qint64(100) << 30), 0);

    FileBytes file(path);
    const MapInfo info = readMapInfo(file);
    QVERIFY(!info.readable); // a million empty names name no level
    QCOMPARE(info.whyNot, QStringLiteral("the package holds no level"));
    // Each empty name takes five bytes: its length and its flags.
    QVERIFY2(file.bytesRead() < 16 * 1024 * 1024, qPrintable(QString::number(file.bytesRead())));
    // Each read is limited to 256 KiB, so the table is fetched in windows rather than at once.
    for (const FileBytes::Range &range : file.ranges())
        QVERIFY2(range.second <= 256 * 1024, qPrintable(QString::number(range.second)));
}

void TestMapInfo::longTextsAreCut_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("enterText");

    const QByteArray huge(16 * 1024 * 1024, 'T');
    // Cut texts keep 256 UTF-16 units and end in an ellipsis, U+2026.
    const QString cutTitle = QString(256, u'T') + QChar(0x2026);
    QTest::newRow("a title of 16 MB") << levelPackage(69, [&](PropertyWriter &p) { p.string("Title", huge); })
                                      << cutTitle << "";
    QTest::newRow("60: a title of 16 MB up to a NUL") << levelPackage(60, [&](PropertyWriter &p) { p.string("Title", huge); })
                                                      << cutTitle << "";
    QTest::newRow("256 characters stay whole") << levelPackage(69, [](PropertyWriter &p) { p.string("Title", QByteArray(256, 'x')); })
                                               << QString(256, u'x') << "";
    // A pair of surrogates across the cut is not split: the high one goes with the low one.
    const QString pairs = QString(255, u'a') + QString::fromUcs4(U"\U0001F600") + QString(40, u'b');
    QTest::newRow("UTF-16, a pair at the cut") << levelPackage(69, [&](PropertyWriter &p) { p.utf16String("Title", pairs); })
                                               << QString(255, u'a') + QChar(0x2026) << "";
    // The enter text keeps 1024 units. The Title after it must still be found, so the rest of the
    // cut text is skipped by its size.
    QTest::newRow("an enter text keeps a kilobyte")
        << levelPackage(69, [](PropertyWriter &p) { p.string("LevelEnterText", QByteArray(5000, 'e')).string("Title", "After"); })
        << "After" << QString(1024, u'e') + QChar(0x2026);
}

void TestMapInfo::longTextsAreCut()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, title);
    QFETCH(QString, enterText);
    RecordingBytes source(package);
    const MapInfo info = readMapInfo(source);
    QVERIFY2(info.readable, qPrintable(info.whyNot));
    QCOMPARE(info.title, title);
    QCOMPARE(info.enterText, enterText);
    // Even the 16 MB title must cost under 64 KiB of reads, so the text beyond the cut is never
    // fetched.
    QVERIFY2(source.bytesRead() < 64 * 1024, qPrintable(QString::number(source.bytesRead())));
}

// Every prefix of the real map gives no information or the right values, never a crash.
void TestMapInfo::everyTruncationOfTheRealMap()
{
    const QByteArray whole = ::realMap();
    const MapInfo full = readBytes(whole);
    int readable = 0;
    for (qsizetype length = 0; length < whole.size(); ++length) {
        // fromRawData wraps the prefix without copying it, which keeps each of the many rounds
        // cheap.
        MemoryBytes prefix(QByteArray::fromRawData(whole.constData(), length));
        const MapInfo info = readMapInfo(prefix);
        if (!info.readable)
            continue;
        ++readable;
        QCOMPARE(info.title, full.title);
        QCOMPARE(info.author, full.author);
        if (!info.screenshot.isNull())
            QCOMPARE(info.screenshot, full.screenshot);
    }
    QVERIFY(readable <= 1); // its tables lie at its end: a cut loses them
}

// A change to a byte the reader did not read leaves the result as it was; any other change
// gives no information, or a result within the reader's bounds.
void TestMapInfo::randomChangesToTheRealMap()
{
    const QByteArray whole = ::realMap();
    RecordingBytes original(whole);
    const MapInfo full = readMapInfo(original);
    QVERIFY(full.readable);
    // A fixed seed gives the same changes on every run, so a failure can be repeated.
    QRandomGenerator random(20261213);
    int unread = 0;
    int readable = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray changed = whole;
        // One to eight bytes are changed in each round.
        const int changes = 1 + int(random.bounded(8));
        bool touchesWhatWasRead = false;
        // Half the changes go to the tables and the level, where they matter most.
        for (int i = 0; i < changes; ++i) {
            // Half the positions fall anywhere in the file, the rest in its last 9000 bytes.
            const qsizetype at = random.bounded(2) ? random.bounded(whole.size()) : whole.size() - 1 - random.bounded(9000);
            const char byte = char(random.bounded(256));
            // A byte equal to the original is no change. Only changes to offsets the first read
            // asked for count as touching it.
            touchesWhatWasRead |= byte != whole[at] && original.wasRead(at);
            changed[at] = byte;
        }
        const MapInfo info = readBytes(changed);
        if (!touchesWhatWasRead) {
            ++unread;
            // The reader saw identical bytes, so each field must match the first read exactly.
            QCOMPARE(info.readable, full.readable);
            QCOMPARE(info.title, full.title);
            QCOMPARE(info.author, full.author);
            QCOMPARE(info.enterText, full.enterText);
            QCOMPARE(info.screenshot, full.screenshot);
            continue;
        }
        readable += info.readable;
        // The bounds are 1024 pixels per side, 256 units plus an ellipsis for the short texts, and
        // 1024 plus one for the enter text.
        QVERIFY(info.screenshot.isNull() || (info.screenshot.width() <= 1024 && info.screenshot.height() <= 1024));
        QVERIFY(info.title.size() <= 257 && info.author.size() <= 257 && info.idealPlayerCount.size() <= 257);
        QVERIFY(info.enterText.size() <= 1025);
    }
    // These counts show that both branches ran: enough rounds missed the read bytes, and damaged
    // files still sometimes gave information.
    QVERIFY(unread > 100);
    QVERIFY(readable > 0);
}

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestMapInfo)
#include "tst_mapinfo.moc"
