#pragma once

#include "platform/mapinfo/bytesource.h"

#include <QByteArray>
#include <cstring>
#include <vector>

// Raised, and caught by the reader, when the bytes cannot be what the format says.
struct MalformedPackage
{
    const char *what;
};

// Reads an Unreal package's little-endian values from a byte source through a window of a
// few kilobytes, so that a table costs a handful of reads. Every read stays within the range
// last entered (a table, or one object's bytes) and raises MalformedPackage beyond it.
class PackageStream
{
public:
    PackageStream(ByteSource &source, int version);

    int version() const { return m_version; }
    qint64 fileSize() const { return m_fileSize; }

    // Reads from `begin` on, never past `end`; both must lie within the file.
    void enter(qint64 begin, qint64 end);
    qint64 position() const { return m_position; }
    qint64 remaining() const { return m_end - m_position; }

    quint8 u8()
    {
        const char *at = take(1);
        return quint8(at[0]);
    }
    quint16 u16() { return quint16(littleEndian(take(2), 2)); }
    quint32 u32() { return quint32(littleEndian(take(4), 4)); }
    qint32 i32() { return qint32(u32()); }
    quint64 u64() { return littleEndian(take(8), 8); }
    // Unreal's variable-length signed integer of one to five bytes.
    qint32 compactIndex();
    void skip(qint64 count);
    // Copies `count` bytes; large runs go straight from the source, not through the window.
    void bytes(char *out, qint64 count);

private:
    const char *take(qint64 count)
    {
        if (count > m_end - m_position)
            throw MalformedPackage{"a value runs past the end of its range"};
        if (m_position < m_windowStart || m_position + count > m_windowStart + m_windowSize)
            fill(count);
        const char *at = m_window.data() + (m_position - m_windowStart);
        m_position += count;
        return at;
    }
    static quint64 littleEndian(const char *at, int count)
    {
        quint64 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | quint8(at[i]);
        return value;
    }
    void fill(qint64 count);

    ByteSource &m_source;
    int m_version;
    qint64 m_fileSize;
    qint64 m_end = 0;
    qint64 m_position = 0;
    std::vector<char> m_window;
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

// Reads one entry of the name table into `name` (its bytes, without the final NUL).
void readNameEntry(PackageStream &stream, QByteArray &name);

// A string property's value: bytes up to the first NUL in older packages and fixed strings,
// a counted Windows-1252 or UTF-16 string otherwise. Control characters are dropped.
QString readStringValue(PackageStream &stream, const PropertyTag &tag);
