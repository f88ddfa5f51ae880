#include "platform/mapinfo/packagereader.h"

#include <QtEndian>
#include <new>
#include <stdexcept>

namespace PackageReading {

// Reads the header and the three tables, then lets tell() fill in what is asked of them; a
// package that cannot be read, or is damaged anywhere on the way, tells nothing but why.
template <typename Told, typename Tell>
Told PackageReader::withTables(Tell tell)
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

PackageTables PackageReader::readTables()
{
    return withTables<PackageTables>([this](PackageTables &tables) {
        tables.needs = needs();
        tables.objects = objects();
    });
}

PackageClasses PackageReader::readClasses()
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

QByteArrayView PackageReader::nameText(qint32 index) const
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
void PackageReader::appendImportPath(TextWriter &out, qint32 import) const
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
QString PackageReader::importPath(qint32 reference) const
{
    if (reference >= 0 || !m_keepNames)
        return {};
    TextWriter path;
    appendImportPath(path, qint32(-qint64(reference) - 1));
    return QString::fromLatin1(path.take());
}

// The names from the package's outermost group down to an export, dotted.
void PackageReader::appendExportPath(TextWriter &out, qint32 object) const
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
void PackageReader::appendReferencePath(TextWriter &out, qint32 reference) const
{
    if (reference > 0)
        appendExportPath(out, reference);
    else if (reference < 0)
        appendImportPath(out, qint32(-qint64(reference) - 1));
}

// The packages imported with no outer, and the objects of a class other than Package (a
// group) taken from within one.
PackageNeeds PackageReader::needs() const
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

QByteArray PackageReader::objects() const
{
    TextWriter objects;
    for (size_t i = 1; i <= m_exportNames.size(); ++i) {
        appendExportPath(objects, qint32(i));
        objects.put('\n');
    }
    return objects.take();
}

void PackageReader::readHeader()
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

Table PackageReader::checkedTable(qint32 count, qint32 offset, qint64 smallestEntry) const
{
    if (count < 0 || offset < headerSize || offset > m_source.size()
        || count > std::min(largestTable, (m_source.size() - offset) / smallestEntry))
        throw MalformedPackage{"a table does not fit the file"};
    return {count, offset};
}

// A table ends where the next table begins, or where its entries, each as long as it can be,
// would end: reading it reads little past it.
qint64 PackageReader::tableEnd(const Table &table, qint64 longestEntry) const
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
void PackageReader::forEachEntry(const Table &table, qint64 end, qint64 longestEntry, ReadEntry readEntry, NewWindow newWindow)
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

void PackageReader::readExports()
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

void PackageReader::readNames()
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

void PackageReader::readImports()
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

Known PackageReader::knownName(qint32 index) const
{
    if (index < 0 || index >= qint32(m_nameKinds.size()))
        throw MalformedPackage{"a name index is outside the name table"};
    return m_nameKinds[size_t(index)];
}

// The level's information is found by its class, whatever its object is named.
const ExportEntry *PackageReader::exportOfClass(Known className) const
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

const ExportEntry *PackageReader::referencedExport(qint32 reference, Known className) const
{
    if (reference <= 0 || reference > qint32(m_exportEntries.size()))
        return nullptr;
    const ExportEntry &entry = m_exportEntries[size_t(reference - 1)];
    const qint32 classRef = m_classImports[size_t(className)];
    return classRef != 0 && entry.classRef == classRef ? &entry : nullptr;
}

void PackageReader::enterObject(const ExportEntry &object)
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

} // namespace PackageReading

using namespace PackageReading;

PackageTables readPackageTables(ByteSource &source)
{
    try {
        return PackageReader(source, PackageReader::Keep::Tables).readTables();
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
        return PackageReader(file, PackageReader::Keep::Classes).readClasses();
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
