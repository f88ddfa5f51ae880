#include "platform/mapinfo/mapinfo.h"

#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/packagestream.h"
#include "platform/mapinfo/screenshot.h"

#include <QByteArrayView>
#include <QtEndian>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <optional>
#include <vector>

namespace {

constexpr quint32 packageSignature = 0x9E2A83C1;
constexpr qint64 headerSize = 36;
constexpr quint32 hasStateFrame = 0x02000000;
// Screenshots are 256 pixels square; a larger picture is not decoded.
constexpr int largestPicture = 1024;
// Real maps have some thousands of names and objects; a table claiming more than a million
// entries is not read, so that a sparse file of gigabytes cannot hold the reader.
constexpr qint64 largestTable = 1 << 20;
// The longest entry each table can hold. The engine's names are at most 64 bytes; a name of up
// to 255 is still read. An entry's compact indices take five bytes at most.
constexpr qint64 longestName = 5 + 255 + 4;
constexpr qint64 longestExport = 5 + 5 + 4 + 5 + 4 + 5 + 5; // two indices, outer, name, flags, size, offset
constexpr qint64 longestImport = 5 + 5 + 4 + 5;              // class package, class, outer, name
// A path runs from a package through its groups to an object: a handful of outers. A chain
// far deeper is no package the engine wrote, and writing it out would cost its depth per entry.
constexpr size_t deepestPath = 32;
// Tables are read through a window of this size, whatever they claim: a real map's tables take
// one read each.
constexpr qint64 tableWindow = 64 * 1024;
// A person reads a title, an author or a player count of a line, and a few lines on entering a
// level; a map may store megabytes of either.
constexpr qsizetype longestLine = 256;
constexpr qsizetype longestEnterText = 1024;

// The few names the reader looks for; every other name is Other.
enum class Known : quint8 {
    Other, None, Title, Author, IdealPlayerCount, LevelEnterText, Screenshot, LevelInfo, LevelSummary,
    Core, Class, Texture, Palette, Format, DefaultGameType, Count
};

struct KnownName
{
    QByteArrayView text;
    Known kind;
};

constexpr KnownName knownNames[] = {
    {"None", Known::None},
    {"Title", Known::Title},
    {"Author", Known::Author},
    {"IdealPlayerCount", Known::IdealPlayerCount},
    {"LevelEnterText", Known::LevelEnterText},
    {"Screenshot", Known::Screenshot},
    {"LevelInfo", Known::LevelInfo},
    {"LevelSummary", Known::LevelSummary},
    {"Core", Known::Core},
    {"Class", Known::Class},
    {"Texture", Known::Texture},
    {"Palette", Known::Palette},
    {"Format", Known::Format},
    {"DefaultGameType", Known::DefaultGameType},
};

// A name's bucket among 64, by its length and its first and last letters ignoring case (the
// case bit set on any byte: only letters need to agree).
constexpr int bucketOf(QByteArrayView name)
{
    return int((name.size() + (quint8(name.front()) | 0x20) * 2 + (quint8(name.back()) | 0x20)) & 63);
}

// Each known name in a bucket of its own, so that telling a name costs one comparison at most.
constexpr std::array<const KnownName *, 64> knownBuckets = [] {
    std::array<const KnownName *, 64> buckets{};
    for (const KnownName &known : knownNames) {
        if (buckets[size_t(bucketOf(known.text))])
            throw "two known names share a bucket";
        buckets[size_t(bucketOf(known.text))] = &known;
    }
    return buckets;
}();

// Names compare ignoring ASCII case, as the engine compares them.
Known classify(QByteArrayView name)
{
    if (name.isEmpty())
        return Known::Other;
    const KnownName *known = knownBuckets[size_t(bucketOf(name))];
    return known && known->text.size() == name.size() && qstrnicmp(known->text.data(), name.data(), size_t(name.size())) == 0
        ? known->kind
        : Known::Other;
}

struct Table
{
    qint32 count = 0;
    qint32 offset = 0;
};

// One export, as much of it as the reader uses: twelve bytes, no more than its entry takes
// in the file, so that the table never costs more memory than the file's size.
struct ExportEntry
{
    qint32 classRef;
    quint32 sizeAndFrame; // the serial size (31 bits) and whether the object has a state frame
    qint32 offset;

    qint64 size() const { return sizeAndFrame & 0x7FFFFFFF; }
    bool stateFrame() const { return sizeAndFrame >> 31; }
};

// Text made of many short pieces, into a buffer grown as needed: QByteArray::append checks
// more than the few hundred pieces of every map read can afford.
class TextWriter
{
public:
    void put(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return;
        roomFor(piece.size());
        std::memcpy(m_text + m_size, piece.data(), size_t(piece.size()));
        m_size += piece.size();
    }
    void put(char c)
    {
        roomFor(1);
        m_text[m_size++] = c;
    }
    QByteArray take()
    {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    void roomFor(qsizetype more)
    {
        if (m_size + more <= m_bytes.size())
            return;
        m_bytes.resize(std::max(m_bytes.size() * 2, m_size + more + 1024));
        m_text = m_bytes.data();
    }

    QByteArray m_bytes;
    char *m_text = nullptr;
    qsizetype m_size = 0;
};

// An import's four fields, as indices.
struct ImportEntry
{
    qint32 classPackage, className, outer, objectName;
};

class MapReader
{
public:
    enum class Keep { Nothing, Imports, Tables, Classes };
    // An export as the tables tell it: its class, its parent class (for a class), its outer and
    // its name, each a reference or a name index.
    struct ExportName
    {
        qint32 classRef, super, outer, name;
    };
    // What is kept to be told besides the level: the names and imports (what the package
    // needs), and the exports' names too (the objects it holds).
    MapReader(ByteSource &source, Keep keep)
        : m_source(source)
        , m_keepNames(keep != Keep::Nothing)
        , m_keepExports(keep == Keep::Tables || keep == Keep::Classes)
        , m_findLevel(keep != Keep::Classes)
    {
    }

    MapInfo read();
    PackageTables readTables();
    PackageClasses readClasses();
    template <typename Told, typename Tell>
    Told withTables(Tell tell);

private:
    void readHeader();
    void readExports();
    void readNames();
    void readImports();
    QString importPath(qint32 reference) const;
    Table checkedTable(qint32 count, qint32 offset, qint64 smallestEntry) const;
    qint64 tableEnd(const Table &table, qint64 longestEntry) const;
    template <typename ReadEntry, typename NewWindow = void (*)(const char *, qint64)>
    void forEachEntry(const Table &table, qint64 end, qint64 longestEntry, ReadEntry readEntry,
                      NewWindow newWindow = [](const char *, qint64) {});
    Known knownName(qint32 index) const;
    const ExportEntry *exportOfClass(Known className) const;
    const ExportEntry *referencedExport(qint32 reference, Known className) const;
    void enterObject(const ExportEntry &object);
    template <typename Handle>
    void readProperties(Handle handle);
    qint32 readLevel(const ExportEntry &level, MapInfo &info);
    QByteArrayView nameText(qint32 index) const;
    void appendImportPath(TextWriter &out, qint32 import) const;
    void appendExportPath(TextWriter &out, qint32 object) const;
    void appendReferencePath(TextWriter &out, qint32 reference) const;
    PackageNeeds needs() const;
    QByteArray objects() const;
    QImage readScreenshot(qint32 reference);
    QList<QRgb> readPalette(qint32 reference);

    ByteSource &m_source;
    const bool m_keepNames;
    const bool m_keepExports;
    // Whether the level and its pictures are looked for: their names told apart, their
    // objects' places kept. Reading a package's classes needs neither.
    const bool m_findLevel;
    std::optional<PackageStream> m_stream;
    // Kept with m_keepNames: the name table's bytes, and where in them each name begins and
    // how long it is; each import; each export's outer and name.
    QByteArray m_nameBytes;
    std::vector<std::pair<qint32, qint32>> m_nameSpans;
    std::vector<ImportEntry> m_importEntries;
    std::vector<ExportName> m_exportNames;
    Table m_names, m_exports, m_imports;
    std::vector<Known> m_nameKinds;
    std::array<qint32, size_t(Known::Count)> m_classImports{}; // an import's reference, or 0
    std::vector<ExportEntry> m_exportEntries;
    qint64 m_firstObjectAfterNames = std::numeric_limits<qint64>::max();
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

// Reads the header and the three tables, then lets tell() fill in what is asked of them; a
// package that cannot be read, or is damaged anywhere on the way, tells nothing but why.
template <typename Told, typename Tell>
Told MapReader::withTables(Tell tell)
{
    Told told;
    try {
        readHeader();
        if (!m_stream) {
            told.whyNot = QStringLiteral("not a package we can read");
            return told;
        }
        readExports();
        readNames();
        readImports();
        tell(told);
        told.readable = true;
    } catch (const MalformedPackage &malformed) {
        told = Told();
        told.whyNot = QStringLiteral("the package is damaged: ") + QLatin1StringView(malformed.what);
    }
    return told;
}

PackageTables MapReader::readTables()
{
    return withTables<PackageTables>([this](PackageTables &tables) {
        tables.needs = needs();
        tables.objects = objects();
    });
}

PackageClasses MapReader::readClasses()
{
    return withTables<PackageClasses>([this](PackageClasses &found) {
        // A class is an object of class Class, which the table writes as no class at all.
        for (const ExportName &entry : m_exportNames) {
            if (entry.classRef != 0 || entry.outer != 0)
                continue;
            TextWriter parent;
            appendReferencePath(parent, entry.super);
            found.classes.append({nameText(entry.name).toByteArray(), parent.take(), entry.super > 0});
        }
    });
}

QByteArrayView MapReader::nameText(qint32 index) const
{
    if (index < 0 || size_t(index) >= m_nameSpans.size())
        throw MalformedPackage{"a name index is outside the name table"};
    const auto [begin, length] = m_nameSpans[size_t(index)];
    return QByteArrayView(m_nameBytes).sliced(begin, length);
}

// Writes the chain of outers from the outermost down, the names joined by dots. `outerOf`
// gives an entry's name and its outer's index, or -1 where the chain ends.
template <typename OuterOf>
void appendChain(TextWriter &out, qint32 first, OuterOf outerOf)
{
    std::array<QByteArrayView, deepestPath> names;
    size_t depth = 0;
    for (qint32 at = first; at >= 0; ++depth) {
        if (depth == deepestPath)
            throw MalformedPackage{"an object's outers run deeper than any package holds"};
        const auto [name, outer] = outerOf(at);
        names[depth] = name;
        at = outer;
    }
    while (depth > 0) {
        out.put(names[--depth]);
        if (depth > 0)
            out.put('.');
    }
}

// The names from the package an import comes from down to it, dotted.
void MapReader::appendImportPath(TextWriter &out, qint32 import) const
{
    appendChain(out, import, [this](qint32 at) {
        if (at < 0 || size_t(at) >= m_importEntries.size())
            throw MalformedPackage{"an import's outer lies outside the import table"};
        const ImportEntry &entry = m_importEntries[size_t(at)];
        return std::pair(nameText(entry.objectName), entry.outer < 0 ? qint32(-qint64(entry.outer) - 1) : -1);
    });
}

// A class the level names: an import ("UnrealI.DarkMatch"), told only where the imports are
// kept.
QString MapReader::importPath(qint32 reference) const
{
    if (reference >= 0 || !m_keepNames)
        return {};
    TextWriter path;
    appendImportPath(path, qint32(-qint64(reference) - 1));
    return QString::fromLatin1(path.take());
}

// The names from the package's outermost group down to an export, dotted.
void MapReader::appendExportPath(TextWriter &out, qint32 object) const
{
    appendChain(out, object - 1, [this](qint32 at) {
        if (at < 0 || size_t(at) >= m_exportNames.size())
            throw MalformedPackage{"an export's outer lies outside the export table"};
        const ExportName &entry = m_exportNames[size_t(at)];
        return std::pair(nameText(entry.name), entry.outer > 0 ? entry.outer - 1 : -1);
    });
}

// An object a reference names: an export by its path below the package, an import by its
// path from its package; nothing for no object.
void MapReader::appendReferencePath(TextWriter &out, qint32 reference) const
{
    if (reference > 0)
        appendExportPath(out, reference);
    else if (reference < 0)
        appendImportPath(out, qint32(-qint64(reference) - 1));
}

// The packages imported with no outer, and the objects of a class other than Package (a
// group) taken from within one.
PackageNeeds MapReader::needs() const
{
    TextWriter packages, objects;
    // Imports name few classes, one after another: the last answers are kept.
    qint32 packageClass = -1;
    qint32 otherClass = -1;
    const auto isPackageClass = [&](qint32 name) {
        if (name == packageClass || name == otherClass)
            return name == packageClass;
        const bool package = nameText(name).compare("Package", Qt::CaseInsensitive) == 0;
        (package ? packageClass : otherClass) = name;
        return package;
    };
    for (size_t i = 0; i < m_importEntries.size(); ++i) {
        const ImportEntry &entry = m_importEntries[i];
        const bool package = isPackageClass(entry.className);
        if (package && entry.outer == 0) {
            packages.put(nameText(entry.objectName));
            packages.put('\n');
        } else if (!package && entry.outer < 0) {
            appendImportPath(objects, qint32(i));
            objects.put('\n');
        }
    }
    return {packages.take(), objects.take()};
}

QByteArray MapReader::objects() const
{
    TextWriter objects;
    for (size_t i = 1; i <= m_exportNames.size(); ++i) {
        appendExportPath(objects, qint32(i));
        objects.put('\n');
    }
    return objects.take();
}

void MapReader::readHeader()
{
    char header[headerSize];
    if (m_source.size() < headerSize || !m_source.read(0, header, headerSize))
        throw MalformedPackage{"too short for a package"};
    const auto field = [&](int offset) { return qFromLittleEndian<quint32>(header + offset); };
    const int version = qFromLittleEndian<quint16>(header + 4);
    // The licensee (bytes 6 and 7) may be any; the package's flags (8 to 11) say nothing here.
    if (field(0) != packageSignature || version < 60 || version > 69)
        return;
    m_names = checkedTable(qint32(field(12)), qint32(field(16)), 5);    // an empty name and its flags
    m_exports = checkedTable(qint32(field(20)), qint32(field(24)), 12); // six fields: four of a byte, two of four
    m_imports = checkedTable(qint32(field(28)), qint32(field(32)), 7);
    m_stream.emplace(m_source, version);
}

Table MapReader::checkedTable(qint32 count, qint32 offset, qint64 smallestEntry) const
{
    if (count < 0 || offset < headerSize || offset > m_source.size()
        || count > std::min(largestTable, (m_source.size() - offset) / smallestEntry))
        throw MalformedPackage{"a table does not fit the file"};
    return {count, offset};
}

// A table ends where the next table begins, or where its entries, each as long as it can be,
// would end: reading it reads little past it.
qint64 MapReader::tableEnd(const Table &table, qint64 longestEntry) const
{
    qint64 end = std::min(m_stream->fileSize(), table.offset + qint64(table.count) * longestEntry);
    for (const Table &other : {m_names, m_exports, m_imports}) {
        if (other.offset > table.offset && other.offset < end)
            end = other.offset;
    }
    return end;
}

// Calls readEntry(cursor) for each of the table's entries, reading [offset, end) a window at a
// time. An entry is read from a window only while the longest one would still fit it, or in
// the table's last window, so that no entry is cut by a window's end.
template <typename ReadEntry, typename NewWindow>
void MapReader::forEachEntry(const Table &table, qint64 end, qint64 longestEntry, ReadEntry readEntry, NewWindow newWindow)
{
    qint64 windowBegin = table.offset;
    qint32 entry = 0;
    while (entry < table.count) {
        const qint64 windowEnd = std::min(end, windowBegin + tableWindow);
        const bool lastWindow = windowEnd == end;
        ByteCursor in = m_stream->table(windowBegin, windowEnd);
        newWindow(in.peek(), in.remaining());
        while (entry < table.count && (lastWindow || in.remaining() >= longestEntry)) {
            readEntry(in);
            ++entry;
        }
        windowBegin = windowEnd - in.remaining();
    }
}

void MapReader::readExports()
{
    if (m_findLevel)
        m_exportEntries.reserve(size_t(m_exports.count));
    if (m_keepExports)
        m_exportNames.reserve(size_t(m_exports.count));
    forEachEntry(m_exports, tableEnd(m_exports, longestExport), longestExport, [this](ByteCursor &in) {
        const qint32 classRef = in.compactIndex();
        if (m_keepExports) {
            const qint32 super = in.compactIndex();
            const qint32 outer = in.i32();
            m_exportNames.push_back({classRef, super, outer, in.compactIndex()});
        } else {
            in.skipCompactIndex(); // super
            in.skip(4);            // outer
            in.skipCompactIndex(); // name
        }
        const quint32 flags = in.u32();
        const qint32 size = in.compactIndex();
        if (size < 0)
            throw MalformedPackage{"an object has a negative size"};
        const qint32 offset = size > 0 ? in.compactIndex() : 0;
        if (offset > m_names.offset)
            m_firstObjectAfterNames = std::min<qint64>(m_firstObjectAfterNames, offset);
        if (m_findLevel)
            m_exportEntries.push_back({classRef, quint32(size) | ((flags & hasStateFrame) ? 0x80000000u : 0u), offset});
    });
}

void MapReader::readNames()
{
    // The objects' bytes follow the names.
    const qint64 end = std::min(tableEnd(m_names, longestName), m_firstObjectAfterNames);
    if (!m_findLevel)
        m_nameKinds.assign(size_t(m_names.count), Known::Other);
    else
        m_nameKinds.reserve(size_t(m_names.count));
    if (!m_keepNames) {
        forEachEntry(m_names, end, longestName, [this](ByteCursor &in) { m_nameKinds.push_back(classify(readNameEntry(in))); });
        return;
    }
    // Each window's bytes are kept whole; a name is where it lies in them.
    m_nameSpans.reserve(size_t(m_names.count));
    const char *window = nullptr;
    qint32 windowAt = 0;
    forEachEntry(
        m_names, end, longestName,
        [&](ByteCursor &in) {
            const QByteArrayView name = readNameEntry(in);
            if (m_findLevel)
                m_nameKinds.push_back(classify(name));
            m_nameSpans.emplace_back(windowAt + qint32(name.data() - window), qint32(name.size()));
        },
        [&](const char *begin, qint64 size) {
            window = begin;
            windowAt = qint32(m_nameBytes.size());
            m_nameBytes.append(begin, size);
        });
}

void MapReader::readImports()
{
    qint32 i = 0;
    forEachEntry(m_imports, tableEnd(m_imports, longestImport), longestImport, [&](ByteCursor &in) {
        const qint32 classPackageName = in.compactIndex();
        const qint32 classNameName = in.compactIndex();
        const qint32 outer = in.i32();
        const qint32 objectNameName = in.compactIndex();
        const Known classPackage = knownName(classPackageName);
        const Known className = knownName(classNameName);
        const Known objectName = knownName(objectNameName);
        if (m_keepNames)
            m_importEntries.push_back({classPackageName, classNameName, outer, objectNameName});
        qint32 &reference = m_classImports[size_t(objectName)];
        if (classPackage == Known::Core && className == Known::Class && reference == 0)
            reference = -(i + 1);
        ++i;
    });
}

Known MapReader::knownName(qint32 index) const
{
    if (index < 0 || index >= qint32(m_nameKinds.size()))
        throw MalformedPackage{"a name index is outside the name table"};
    return m_nameKinds[size_t(index)];
}

// The level's information is found by its class, whatever its object is named.
const ExportEntry *MapReader::exportOfClass(Known className) const
{
    const qint32 classRef = m_classImports[size_t(className)];
    if (classRef == 0)
        return nullptr;
    for (const ExportEntry &entry : m_exportEntries) {
        if (entry.classRef == classRef)
            return &entry;
    }
    return nullptr;
}

const ExportEntry *MapReader::referencedExport(qint32 reference, Known className) const
{
    if (reference <= 0 || reference > qint32(m_exportEntries.size()))
        return nullptr;
    const ExportEntry &entry = m_exportEntries[size_t(reference - 1)];
    const qint32 classRef = m_classImports[size_t(className)];
    return classRef != 0 && entry.classRef == classRef ? &entry : nullptr;
}

void MapReader::enterObject(const ExportEntry &object)
{
    PackageStream &in = *m_stream;
    in.enter(object.offset, qint64(object.offset) + object.size());
    if (object.stateFrame()) {
        const qint32 node = in.compactIndex();
        in.compactIndex(); // the state's node
        in.u64();          // the probe mask
        in.u32();          // the latent action
        if (node != 0)
            in.compactIndex(); // the offset within the node's code
    }
}

// Calls handle(tag, name) for each property up to "None"; the handler reads as much of the
// value as it wants, and the rest is skipped. The list ends, at the latest, at the object's
// end: every tag takes at least two bytes.
template <typename Handle>
void MapReader::readProperties(Handle handle)
{
    PackageStream &in = *m_stream;
    for (;;) {
        const qint32 name = in.compactIndex();
        const Known kind = knownName(name);
        if (kind == Known::None)
            return;
        const PropertyTag tag = readTagAfterName(in, name);
        const qint64 valueEnd = in.position() + (tag.type == PropertyType::Bool ? 0 : tag.size);
        if (tag.arrayIndex == 0)
            handle(tag, kind);
        in.skip(valueEnd - in.position());
    }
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

PackageTables readPackageTables(ByteSource &source)
{
    try {
        return MapReader(source, MapReader::Keep::Tables).readTables();
    } catch (const std::exception &error) {
        PackageTables tables;
        tables.whyNot = QStringLiteral("not a package we can read: ") + QString::fromLocal8Bit(error.what());
        return tables;
    }
}

PackageClasses readPackageClassesFile(const QByteArray &hostPath)
{
    FileBytes file(hostPath);
    PackageClasses found;
    if (file.openError() != 0) {
        found.whyNot = QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(file.openError()));
        return found;
    }
    try {
        return MapReader(file, MapReader::Keep::Classes).readClasses();
    } catch (const std::exception &error) {
        found.whyNot = QStringLiteral("not a package we can read: ") + QString::fromLocal8Bit(error.what());
        return found;
    }
}

PackageTables readPackageTablesFile(const QByteArray &hostPath)
{
    FileBytes file(hostPath);
    if (file.openError() != 0) {
        PackageTables tables;
        tables.whyNot = QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(file.openError()));
        return tables;
    }
    return readPackageTables(file);
}
