#pragma once

#include "platform/mapinfo/bytesource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>
#include <cstring>
#include <memory>

// Raised, and caught by the reader, when the bytes cannot be what the format says.
struct MalformedPackage
{
    const char *what;
};

[[noreturn]] void compactIndexTooLarge();

// Decodes Unreal's variable-length signed integer from at most five bytes: the first byte has
// the sign in bit 7, "more" in bit 6 and six bits of value; the next three have "more" in bit 7
// and seven bits; the fifth gives the rest. `used` tells how many bytes it took.
inline qint32 decodeCompactIndex(const quint8 *at, int &used)
{
    const quint8 first = at[0];
    quint64 magnitude = first & 0x3F;
    used = 1;
    if (first & 0x40) {
        magnitude |= quint64(at[1] & 0x7F) << 6;
        used = 2;
        if (at[1] & 0x80) {
            magnitude |= quint64(at[2] & 0x7F) << 13;
            used = 3;
            if (at[2] & 0x80) {
                magnitude |= quint64(at[3] & 0x7F) << 20;
                used = 4;
                if (at[3] & 0x80) {
                    magnitude |= quint64(at[4]) << 27;
                    used = 5;
                    if (magnitude > 0x7FFFFFFF)
                        compactIndexTooLarge();
                }
            }
        }
    }
    return (first & 0x80) ? -qint32(magnitude) : qint32(magnitude);
}

// Reads values from bytes in memory: a whole table, read at once. Tables hold thousands of
// entries, so each read checks one bound and nothing else.
class ByteCursor
{
public:
    ByteCursor(const char *begin, const char *end, int version)
        : m_at(reinterpret_cast<const quint8 *>(begin)), m_end(reinterpret_cast<const quint8 *>(end)), m_version(version)
    {
    }

    int version() const { return m_version; }
    qint64 remaining() const { return m_end - m_at; }

    quint8 u8() { return *take(1); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    qint32 i32() { return qint32(u32()); }
    qint32 compactIndex()
    {
        if (m_end - m_at >= 5) {
            int used = 0;
            const qint32 value = decodeCompactIndex(m_at, used);
            m_at += used;
            return value;
        }
        return compactIndexNearTheEnd();
    }
    // Passes over a compact index without working out its value.
    void skipCompactIndex()
    {
        if (m_end - m_at >= 5) {
            int length = 1;
            if (m_at[0] & 0x40) {
                while (length < 4 && (m_at[length] & 0x80))
                    ++length;
                ++length;
            }
            m_at += length;
            return;
        }
        compactIndex();
    }
    void skip(qint64 count) { take(count); }
    const char *peek() const { return reinterpret_cast<const char *>(m_at); }
    QByteArrayView view(qint64 count) { return QByteArrayView(reinterpret_cast<const char *>(take(count)), count); }

private:
    qint32 compactIndexNearTheEnd();
    const quint8 *take(qint64 count)
    {
        if (count < 0 || count > m_end - m_at)
            throw MalformedPackage{"a value runs past the end of its table"};
        const quint8 *at = m_at;
        m_at += count;
        return at;
    }

    const quint8 *m_at;
    const quint8 *m_end;
    int m_version;
};

// Reads an Unreal package's little-endian values from a byte source through a window of a
// few kilobytes, so that a table costs a handful of reads. The window is the thread's own and
// kept from map to map: a thread reads one package at a time. Every read stays within the range
// last entered (a table, or one object's bytes) and raises MalformedPackage beyond it.
class PackageStream
{
public:
    PackageStream(ByteSource &source, int version);
    ~PackageStream();
    PackageStream(const PackageStream &) = delete;
    PackageStream &operator=(const PackageStream &) = delete;

    int version() const { return m_version; }
    qint64 fileSize() const { return m_fileSize; }

    // Reads from `begin` on, never past `end`; both must lie within the file.
    void enter(qint64 begin, qint64 end);
    qint64 position() const { return m_position; }
    // Moves within the range last entered.
    void seek(qint64 position);
    qint64 remaining() const { return m_end - m_position; }

    quint8 u8()
    {
        const char *at = take(1);
        return quint8(at[0]);
    }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    qint32 i32() { return qint32(u32()); }
    quint64 u64() { return qFromLittleEndian<quint64>(take(8)); }
    // Unreal's variable-length signed integer of one to five bytes. Tables hold thousands, so
    // one that lies wholly in the window is decoded there at once.
    qint32 compactIndex()
    {
        if (m_end - m_position >= 5 && m_position >= m_windowStart && m_position + 5 <= m_windowStart + m_windowSize) {
            int used = 0;
            const qint32 value = decodeCompactIndex(reinterpret_cast<const quint8 *>(windowAt()), used);
            m_position += used;
            return value;
        }
        return compactIndexSlowly();
    }
    void skip(qint64 count);
    // Copies `count` bytes; large runs go straight from the source, not through the window.
    void bytes(char *out, qint64 count);
    // Copies `count` bytes at `at` of the file straight from the source, leaving the position
    // and the window as they are.
    void readAside(qint64 at, char *out, qint64 count);
    // Reads [begin, end) whole, and gives its bytes until the next read.
    ByteCursor table(qint64 begin, qint64 end);
    // The next `count` bytes where they lie, valid until the next read.
    QByteArrayView view(qint64 count) { return QByteArrayView(take(count), count); }

private:
    const char *take(qint64 count)
    {
        if (count > m_end - m_position)
            throw MalformedPackage{"a value runs past the end of its range"};
        if (m_position < m_windowStart || m_position + count > m_windowStart + m_windowSize)
            fill(count);
        const char *at = windowAt();
        m_position += count;
        return at;
    }
    const char *windowAt() const { return m_window + (m_position - m_windowStart); }
    void fill(qint64 count);
    qint32 compactIndexSlowly();

    ByteSource &m_source;
    int m_version;
    qint64 m_fileSize;
    qint64 m_end = 0;
    qint64 m_position = 0;
    // The thread's window, kept from map to map: freeing and taking it again for every map
    // would cost more than reading the map. Left uninitialised: every byte used is read first.
    struct Window
    {
        std::unique_ptr<char[]> bytes;
        qint64 capacity = 0;
    };
    static thread_local Window t_window;
    char *m_window = nullptr;
    qint64 m_windowStart = 0;
    qint64 m_windowSize = 0;
};

// The kinds of a property tag's value.
enum class PropertyType : quint8 {
    Byte = 1, Int, Bool, Float, Object, Name, FixedString, Class, Array, Struct, Vector, Rotator,
    String, Map, FixedArray
};

// A property's tag, after its name: what its value is and how many bytes it takes.
struct PropertyTag
{
    qint32 name = 0;
    PropertyType type = PropertyType::Byte;
    bool boolValue = false; // a bool's value lives in the tag and takes no bytes
    qint32 structName = -1;
    qint64 size = 0;
    qint32 arrayIndex = 0;
};

// Reads the rest of a tag whose name index has been read and is not "None".
PropertyTag readTagAfterName(PackageStream &stream, qint32 name);

QByteArrayView readAnyNameEntry(ByteCursor &table);

// Reads one entry of the name table: its bytes, without the final NUL.
inline QByteArrayView readNameEntry(ByteCursor &table)
{
    // Nearly every name is counted in one byte (fewer than 64 bytes) and lies wholly in the
    // table: it is taken at once.
    const auto *at = reinterpret_cast<const quint8 *>(table.peek());
    if (table.version() >= 64 && table.remaining() >= 5 && (at[0] & 0xC0) == 0 && table.remaining() >= 1 + at[0] + 4) {
        const qint64 length = at[0];
        const QByteArrayView name(table.peek() + 1, length && at[length] == 0 ? length - 1 : length);
        table.skip(1 + length + 4);
        return name;
    }
    return readAnyNameEntry(table);
}

// A string property's value: bytes up to the first NUL in older packages and fixed strings,
// a counted Windows-1252 or UTF-16 string otherwise. Control characters are dropped. At most
// `longest` characters are read and kept, and an ellipsis follows them when the text goes on.
QString readStringValue(PackageStream &stream, const PropertyTag &tag, qsizetype longest);
