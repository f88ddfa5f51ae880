#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <QHash>
#include <functional>

// Builds small Unreal packages for tests, from the format's own tables (header, compact
// indices, name, import and export entries, property tags), written independently of the
// program's reader. It makes what no real file at hand has: old versions with a heritage
// table and NUL-terminated names, fixed and UTF-16 strings, pictures in other formats.
namespace PackageBytes {

inline QByteArray u8(quint8 v) { return QByteArray(1, char(v)); }
inline QByteArray u16(quint16 v)
{
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
inline QByteArray u32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
inline QByteArray i32(qint32 v) { return u32(quint32(v)); }

// Sign in bit 7 and "more" in bit 6 of the first byte with six value bits; seven value bits
// and "more" in bit 7 of the next three; the fifth byte takes what is left.
inline QByteArray compactIndex(qint64 value)
{
    quint64 rest = quint64(value < 0 ? -value : value);
    QByteArray out;
    quint8 first = quint8(rest & 0x3F) | (value < 0 ? 0x80 : 0);
    rest >>= 6;
    if (rest)
        first |= 0x40;
    out += char(first);
    for (int i = 1; rest && i < 4; ++i) {
        quint8 next = quint8(rest & 0x7F);
        rest >>= 7;
        if (rest)
            next |= 0x80;
        out += char(next);
    }
    if (rest)
        out += char(quint8(rest));
    return out;
}

// A name entry as the version writes it: NUL-terminated below 64, counted from 64.
inline QByteArray nameEntry(int version, const QByteArray &name, quint32 flags = 0x04070010)
{
    const QByteArray text = version < 64 ? QByteArray(name + '\0') : QByteArray(compactIndex(name.size() + 1) + name + '\0');
    return text + u32(flags);
}

} // namespace PackageBytes

class PackageWriter
{
public:
    explicit PackageWriter(int version, quint16 licensee = 0) : m_version(version), m_licensee(licensee)
    {
        name("None");
    }

    int version() const { return m_version; }

    qint32 name(const QByteArray &text)
    {
        const qsizetype at = m_names.indexOf(text);
        if (at >= 0)
            return qint32(at);
        m_names.append(text);
        return qint32(m_names.size() - 1);
    }

    // A reference to an imported class, Core.Class'NAME'.
    qint32 importClass(const QByteArray &className)
    {
        return importObject("Core", "Class", 0, className);
    }
    // A reference to an object of another package: its class's package and name, its outer (a
    // reference to another import, or 0 for a package) and its name.
    qint32 importObject(const QByteArray &classPackage, const QByteArray &className, qint32 outer, const QByteArray &objectName)
    {
        m_imports.append({name(classPackage), name(className), outer, name(objectName)});
        return -qint32(m_imports.size());
    }
    qint32 importPackage(const QByteArray &package, qint32 outer = 0) { return importObject("Core", "Package", outer, package); }

    // An object of the package; its bytes are made once their place in the file is known.
    using Serial = std::function<QByteArray(qint64 offset)>;
    qint32 addExport(qint32 classRef, const QByteArray &objectName, Serial serial, quint32 flags = 0, qint32 outer = 0,
                     qint32 super = 0)
    {
        m_exports.append({classRef, name(objectName), flags, std::move(serial), outer, super});
        return qint32(m_exports.size());
    }
    // A class of the package: an object of no class (the table's way of writing Class), whose
    // parent is `super`, another export or an import; 0 for none.
    qint32 addClass(const QByteArray &className, qint32 super);
    // A class of another package, "Package.Class", to derive from.
    qint32 importClassOf(const QByteArray &qualified)
    {
        const QList<QByteArray> parts = qualified.split('.');
        return importObject("Core", "Class", importPackage(parts.first()), parts.last());
    }

    QByteArray build() const;

private:
    struct Import
    {
        qint32 classPackage, className, outer, objectName;
    };
    struct Export
    {
        qint32 classRef, objectName;
        quint32 flags;
        Serial serial;
        qint32 outer;
        qint32 super;
    };

    int m_version;
    quint16 m_licensee;
    QList<QByteArray> m_names;
    QList<Import> m_imports;
    QList<Export> m_exports;
};

// A property list, as the tags the format describes.
class PropertyWriter
{
public:
    explicit PropertyWriter(PackageWriter &package) : m_package(package) {}

    // A tag with its value's bytes; the size code is the smallest that holds the size unless
    // one is given.
    PropertyWriter &tag(const QByteArray &name, int type, const QByteArray &value, int arrayIndex = 0, int sizeCode = -1)
    {
        using namespace PackageBytes;
        const qint64 size = value.size();
        if (type == 3)
            sizeCode = 0; // a bool's value lives in the tag
        else if (sizeCode < 0)
            sizeCode = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : size == 12 ? 3 : size == 16 ? 4 : size < 256 ? 5 : size < 65536 ? 6 : 7;
        m_bytes += compactIndex(m_package.name(name));
        m_bytes += char(quint8(type | sizeCode << 4 | (arrayIndex ? 0x80 : 0)));
        if (type == 10)
            m_bytes += compactIndex(m_package.name("SomeStruct"));
        if (sizeCode == 5)
            m_bytes += u8(quint8(size));
        else if (sizeCode == 6)
            m_bytes += u16(quint16(size));
        else if (sizeCode == 7)
            m_bytes += i32(qint32(size));
        if (arrayIndex)
            m_bytes += arrayIndex < 128 ? u8(quint8(arrayIndex)) : u16(qToBigEndian(quint16(0x8000 | arrayIndex)));
        m_bytes += value;
        return *this;
    }
    // A string as the version writes it: counted Windows-1252 from 64, else up to a NUL.
    PropertyWriter &string(const QByteArray &name, const QByteArray &windows1252)
    {
        using namespace PackageBytes;
        const int type = m_package.version() < 64 ? 7 : 13;
        const QByteArray value = m_package.version() < 64 ? QByteArray(windows1252 + '\0')
                                                          : QByteArray(compactIndex(windows1252.size() + 1) + windows1252 + '\0');
        return tag(name, type, value);
    }
    PropertyWriter &utf16String(const QByteArray &name, const QString &text)
    {
        QByteArray units;
        for (const QChar c : text)
            units += PackageBytes::u16(c.unicode());
        units += PackageBytes::u16(0);
        return tag(name, 13, PackageBytes::compactIndex(-(text.size() + 1)) + units);
    }
    // A fixed string: its bytes up to the first NUL within the tag's size.
    PropertyWriter &fixedString(const QByteArray &name, const QByteArray &bytes, int size)
    {
        QByteArray value = bytes + '\0';
        value.resize(size, '\0');
        return tag(name, 7, value);
    }
    PropertyWriter &object(const QByteArray &name, qint32 reference)
    {
        return tag(name, 5, PackageBytes::compactIndex(reference));
    }
    PropertyWriter &byteValue(const QByteArray &name, quint8 value) { return tag(name, 1, PackageBytes::u8(value)); }
    PropertyWriter &intValue(const QByteArray &name, qint32 value) { return tag(name, 2, PackageBytes::i32(value)); }
    QByteArray end()
    {
        return m_bytes + PackageBytes::compactIndex(m_package.name("None"));
    }

private:
    PackageWriter &m_package;
    QByteArray m_bytes;
};

inline qint32 PackageWriter::addClass(const QByteArray &className, qint32 super)
{
    return addExport(0, className, [this](qint64) { return PropertyWriter(*this).end(); }, 0, 0, super);
}

inline QByteArray PackageWriter::build() const
{
    using namespace PackageBytes;
    const qint64 headerEnd = m_version < 68 ? 36 + 8 : 36 + 16 + 4 + 8;
    // A first making of the objects names what they use; the second knows their places.
    for (const Export &object : m_exports)
        object.serial(0);
    QByteArray names;
    for (const QByteArray &text : m_names)
        names += nameEntry(m_version, text);
    QByteArray objects;
    QList<QPair<qint64, qint64>> placed;
    const qint64 objectsAt = headerEnd + names.size();
    for (const Export &object : m_exports) {
        const qint64 offset = objectsAt + objects.size();
        const QByteArray serial = object.serial(offset);
        placed.append({offset, serial.size()});
        objects += serial;
    }
    QByteArray imports;
    for (const Import &entry : m_imports)
        imports += compactIndex(entry.classPackage) + compactIndex(entry.className) + i32(entry.outer) + compactIndex(entry.objectName);
    QByteArray exports;
    for (qsizetype i = 0; i < m_exports.size(); ++i) {
        const Export &object = m_exports[i];
        exports += compactIndex(object.classRef) + compactIndex(object.super) + i32(object.outer) + compactIndex(object.objectName)
            + u32(object.flags) + compactIndex(placed[i].second);
        if (placed[i].second > 0)
            exports += compactIndex(placed[i].first);
    }
    const qint64 importsAt = objectsAt + objects.size();
    const qint64 exportsAt = importsAt + imports.size();
    const qint64 heritageAt = exportsAt + exports.size();

    QByteArray out = u32(0x9E2A83C1) + u16(quint16(m_version)) + u16(m_licensee) + u32(1)
        + i32(qint32(m_names.size())) + i32(qint32(headerEnd)) + i32(qint32(m_exports.size())) + i32(qint32(exportsAt))
        + i32(qint32(m_imports.size())) + i32(qint32(importsAt));
    if (m_version < 68)
        out += i32(1) + i32(qint32(heritageAt));
    else
        out += QByteArray(16, '\x5a') + i32(1) + i32(qint32(m_exports.size())) + i32(qint32(m_names.size()));
    out += names + objects + imports + exports;
    if (m_version < 68)
        out += QByteArray(16, '\x5a');
    return out;
}

// A package holding the objects at the paths given ("Effects", "Flare3"; a group is made for
// each name before the last), and needing the packages given.
inline QByteArray packageHolding(const QList<QList<QByteArray>> &objects, const QList<QByteArray> &needs = {})
{
    PackageWriter package(69);
    const qint32 groupClass = package.importClass("Package");
    const qint32 textureClass = package.importClass("Texture");
    for (const QByteArray &needed : needs)
        package.importPackage(needed);
    const auto empty = [&package](qint64) { return PropertyWriter(package).end(); };
    QHash<QByteArray, qint32> groups;
    for (const QList<QByteArray> &path : objects) {
        qint32 outer = 0;
        QByteArray at;
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            at += '.' + path[i];
            if (!groups.contains(at))
                groups.insert(at, package.addExport(groupClass, path[i], empty, 0, outer));
            outer = groups.value(at);
        }
        package.addExport(textureClass, path.last(), empty, 0, outer);
    }
    return package.build();
}

// A map whose level tells its title, author and ideal player count (Windows-1252), and its
// default game type ("Package.Class") when one is given.
inline QByteArray levelMap(const QByteArray &title, const QByteArray &author, const QByteArray &players,
                           const QByteArray &gameType = {})
{
    PackageWriter package(69);
    const qint32 levelInfo = package.importClass("LevelInfo");
    const qint32 type = gameType.isEmpty() ? 0 : package.importClassOf(gameType);
    package.addExport(levelInfo, "LevelInfo0", [&package, title, author, players, type](qint64) -> QByteArray {
        PropertyWriter properties(package);
        properties.string("Title", title).string("Author", author).string("IdealPlayerCount", players);
        if (type)
            properties.object("DefaultGameType", type);
        return properties.end();
    });
    return package.build();
}
