#pragma once

// The reading of a package's header and its tables of names, imports and exports, shared by
// the map reader and the package reader; for the map-information library only.
#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/mapinfo/packagestream.h"

#include <QByteArrayView>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace PackageReading {

constexpr quint32 packageSignature = 0x9E2A83C1;
constexpr qint64 headerSize = 36;
constexpr quint32 hasStateFrame = 0x02000000;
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
inline Known classify(QByteArrayView name)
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

class PackageReader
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
    PackageReader(ByteSource &source, Keep keep)
        : m_source(source)
        , m_keepNames(keep != Keep::Nothing)
        , m_keepExports(keep == Keep::Tables || keep == Keep::Classes)
        , m_findLevel(keep != Keep::Classes)
    {
    }

    PackageTables readTables();
    PackageClasses readClasses();
    template <typename Told, typename Tell>
    Told withTables(Tell tell);

protected:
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
    QByteArrayView nameText(qint32 index) const;
    void appendImportPath(TextWriter &out, qint32 import) const;
    void appendExportPath(TextWriter &out, qint32 object) const;
    void appendReferencePath(TextWriter &out, qint32 reference) const;
    PackageNeeds needs() const;
    QByteArray objects() const;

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

// Calls handle(tag, name) for each property up to "None"; the handler reads as much of the
// value as it wants, and the rest is skipped. The list ends, at the latest, at the object's
// end: every tag takes at least two bytes.
template <typename Handle>
void PackageReader::readProperties(Handle handle)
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

} // namespace PackageReading
