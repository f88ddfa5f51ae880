/*
 * Reads the bytes of an Unreal package through a PackageStream or a ByteCursor, and decodes
 * property tags, name entries and string values from them. A PackageStream first enters a range,
 * either a table or one object, and each read then goes through take. When the bytes asked for lie
 * outside the thread's shared window, take calls fill, which reloads the window from the
 * ByteSource. Large copies by bytes bypass the window. A ByteCursor holds a whole table in memory,
 * and any byte sequence that cannot be what the format says throws MalformedPackage. Text is
 * decoded from Windows-1252 or UTF-16, and characters Windows1252::isControl marks are dropped, so
 * the result can be shorter than its bytes.
 */
#include "platform/mapinfo/packagestream.h"

#include "platform/windows1252.h"

#include <QString>
#include <algorithm>

namespace {

// An object's properties take one read; its range caps each read. Tables are read whole.
constexpr qint64 windowSize = 4 * 1024;
// A screenshot of 256x256 at one byte a pixel, and then some.
constexpr qint64 keptWindow = 256 * 1024;

void appendShown(QString &text, char16_t c)
{
    if (!Windows1252::isControl(c))
        text.append(QChar(c));
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        appendShown(text, Windows1252::toUnicode(quint8(byte)));
    return text;
}

// UTF-16 code units, little-endian, up to the first NUL; an unpaired surrogate becomes the
// replacement character.
QString fromUtf16(const QByteArray &bytes)
{
    QString units;
    units.reserve(bytes.size() / 2);
    // The loop needs i + 1 < size, so an odd trailing byte is ignored. Units are collected first
    // so that the second pass can pair each surrogate with the unit after it.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = char16_t(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        units.append(QChar(unit));
    }
    QString text;
    text.reserve(units.size());
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QChar c = units[i];
        // A high surrogate followed by a low one is kept as a pair and the low one is stepped
        // over. For example, D83D DE00 appends both units, while a lone DE00, or a D83D at the
        // end, becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate()) {
            text.append(c).append(units[++i]);
        } else if (c.isSurrogate()) {
            text.append(QChar::ReplacementCharacter);
        } else {
            appendShown(text, c.unicode());
        }
    }
    return text;
}

// The text ends at the first NUL. Without one, every byte is kept.
QByteArray upToNul(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

QByteArray readBytes(PackageStream &stream, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    stream.bytes(bytes.data(), count);
    return bytes;
}

// The size code comes from bits 4 to 6 of the info byte, so it runs from 0 to 7. Codes 0 to 4
// index the fixed sizes 1, 2, 4, 12 and 16. Codes 5 to 7 mean the size follows in one, two or four
// bytes.
qint64 valueSize(PackageStream &stream, int code)
{
    static constexpr qint64 fixed[] = {1, 2, 4, 12, 16};
    switch (code) {
    case 5:
        return stream.u8();
    case 6:
        return stream.u16();
    case 7: {
        const qint32 size = stream.i32();
        if (size < 0)
            throw MalformedPackage{"a property has a negative size"};
        return size;
    }
    default:
        return fixed[code];
    }
}

// A first byte under 0x80 holds the index alone. A first byte of 10xxxxxx adds one more byte,
// giving 14 bits; for example 0x81 0x05 gives (1 << 8) | 5 = 261. Any other first byte keeps 6
// bits and adds three more bytes.
qint32 arrayIndex(PackageStream &stream)
{
    const quint8 first = stream.u8();
    if ((first & 0x80) == 0)
        return first;
    if ((first & 0xC0) == 0x80)
        return (qint32(first & 0x7F) << 8) | stream.u8();
    qint32 index = first & 0x3F;
    for (int i = 0; i < 3; ++i)
        index = (index << 8) | stream.u8();
    return index;
}

} // namespace

void compactIndexTooLarge()
{
    throw MalformedPackage{"a compact index is beyond 32 bits"};
}

// The bytes left, padded; the value must not reach past them.
qint32 ByteCursor::compactIndexNearTheEnd()
{
    if (m_at == m_end)
        throw MalformedPackage{"a value runs past the end of its table"};
    // The decoder may need fewer bytes than five, so zeros stand in past the end. Then take(used)
    // throws if the value used more bytes than remained. For example, with two bytes left and both
    // "more" bits set, used is 3 and the call throws.
    quint8 padded[5] = {};
    std::memcpy(padded, m_at, size_t(m_end - m_at));
    int used = 0;
    const qint32 value = decodeCompactIndex(padded, used);
    take(used);
    return value;
}

// There is one window per thread, and every stream the thread makes reuses it.
thread_local PackageStream::Window PackageStream::t_window;

PackageStream::PackageStream(ByteSource &source, int version)
    : m_source(source)
    , m_version(version)
    , m_fileSize(source.size())
{
}

PackageStream::~PackageStream()
{
    // A large picture's window is not kept.
    if (t_window.capacity > keptWindow) {
        // Only a window grown beyond keptWindow is freed. A smaller one stays allocated for the
        // next map.
        t_window.bytes.reset();
        t_window.capacity = 0;
    }
}

void PackageStream::enter(qint64 begin, qint64 end)
{
    // Ranges are checked against the file size taken when the stream was constructed.
    if (begin < 0 || end < begin || end > m_fileSize)
        throw MalformedPackage{"a table or object lies outside the file"};
    m_position = begin;
    m_end = end;
}

void PackageStream::seek(qint64 position)
{
    if (position < 0 || position > m_end)
        throw MalformedPackage{"a position lies outside its range"};
    m_position = position;
}

void PackageStream::fill(qint64 count)
{
    // The window takes at least count bytes, and otherwise up to windowSize, without going past
    // the range. For example, asking for 4 bytes with 10000 left reads 4096, with 100 left it
    // reads 100, and a 50000-byte table asked for whole reads 50000. The buffer only ever grows
    // here.
    const qint64 length = std::max(count, std::min(windowSize, m_end - m_position));
    if (t_window.capacity < length) {
        t_window.bytes.reset(new char[size_t(length)]);
        t_window.capacity = length;
    }
    m_window = t_window.bytes.get();
    m_windowSize = 0; // should the read fail, nothing of it counts
    if (!m_source.read(m_position, m_window, length))
        throw MalformedPackage{"the file could not be read to its end"};
    m_windowStart = m_position;
    m_windowSize = length;
}

// Near the end of a range or of the window: the bytes are taken one by one, each checked.
qint32 PackageStream::compactIndexSlowly()
{
    // The first byte's "more" flag is bit 6, bits 7 of bytes two to four carry it after that, and
    // the fifth byte has none. Each u8 checks the range, so a value cut off by the end throws.
    quint8 bytes[5] = {u8()};
    int count = 1;
    bool more = bytes[0] & 0x40;
    while (more && count < 5) {
        bytes[count] = u8();
        more = count < 4 && (bytes[count] & 0x80);
        ++count;
    }
    int used = 0;
    return decodeCompactIndex(bytes, used);
}

ByteCursor PackageStream::table(qint64 begin, qint64 end)
{
    enter(begin, end);
    // An empty range gives a null, empty cursor and reads nothing.
    const char *bytes = end > begin ? take(end - begin) : nullptr;
    return ByteCursor(bytes, bytes + (end - begin), m_version);
}

void PackageStream::skip(qint64 count)
{
    if (count < 0 || count > remaining())
        throw MalformedPackage{"a value runs past the end of its range"};
    m_position += count;
}

void PackageStream::bytes(char *out, qint64 count)
{
    if (count < 0 || count > remaining())
        throw MalformedPackage{"a value runs past the end of its range"};
    if (count <= windowSize) {
        std::memcpy(out, take(count), size_t(count));
        return;
    }
    // What the window already holds is copied; the rest is read once, straight into place.
    qint64 copied = 0;
    // Only the part of the window from the position onward is copied. The rest goes straight into
    // out, so the window keeps its old bytes while the position moves past the whole count.
    if (m_position >= m_windowStart && m_position < m_windowStart + m_windowSize) {
        copied = std::min(count, m_windowStart + m_windowSize - m_position);
        std::memcpy(out, windowAt(), size_t(copied));
    }
    if (copied < count && !m_source.read(m_position + copied, out + copied, count - copied))
        throw MalformedPackage{"the file could not be read to its end"};
    m_position += count;
}

void PackageStream::readAside(qint64 at, char *out, qint64 count)
{
    // Comparing with m_fileSize - count keeps at + count from overflowing.
    if (at < 0 || count < 0 || at > m_fileSize - count || !m_source.read(at, out, count))
        throw MalformedPackage{"the file could not be read to its end"};
}

PropertyTag readTagAfterName(PackageStream &stream, qint32 name)
{
    PropertyTag tag;
    tag.name = name;
    // The low four bits give the type and bit 7 is the array flag. For a bool, bit 7 is the value
    // itself and the value takes no bytes, which is why the size check skips bools.
    const quint8 info = stream.u8();
    const int type = info & 0x0F;
    if (type == 0)
        throw MalformedPackage{"a property has no type"};
    tag.type = PropertyType(type);
    const bool arrayFlag = info & 0x80;
    if (tag.type == PropertyType::Struct)
        tag.structName = stream.compactIndex();
    tag.size = valueSize(stream, (info >> 4) & 0x07);
    if (tag.type == PropertyType::Bool)
        tag.boolValue = arrayFlag;
    else if (arrayFlag)
        tag.arrayIndex = arrayIndex(stream);
    if (tag.type != PropertyType::Bool && tag.size > stream.remaining())
        throw MalformedPackage{"a property runs past the end of its object"};
    return tag;
}

QByteArrayView readAnyNameEntry(ByteCursor &table)
{
    QByteArrayView name;
    // Before version 64, a name runs up to its NUL and the NUL is dropped. From 64 on, a counted
    // length comes first, and a final NUL inside that length is dropped.
    if (table.version() < 64) {
        const QByteArrayView rest = table.view(0);
        const auto *end = static_cast<const char *>(std::memchr(rest.data(), 0, size_t(table.remaining())));
        if (!end)
            throw MalformedPackage{"a name has no end"};
        name = table.view(end - rest.data() + 1).chopped(1);
    } else {
        const qint32 length = table.compactIndex();
        if (length < 0)
            throw MalformedPackage{"a name has a negative length"};
        name = table.view(length);
        if (name.endsWith('\0'))
            name.chop(1);
    }
    table.skip(4); // the name's flags
    return name;
}

// At most `longest` characters of the text, and an ellipsis when there were more; a surrogate
// pair is never cut in two.
QString cutText(QString text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    // With longest 3, "abcdef" becomes "abc…". If the third character is a high surrogate, the
    // result is "ab…" instead.
    text.truncate(longest);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text + QChar(0x2026);
}

QString readStringValue(PackageStream &stream, const PropertyTag &tag, qsizetype longest)
{
    // Twice what is kept, so that dropped control characters still leave a whole text, and a
    // longer one shows it was cut.
    const qint64 unitsRead = 2 * qint64(longest) + 1;
    // The end is taken before the count is read, so the count's own bytes lie inside tag.size.
    const qint64 valueEnd = stream.position() + tag.size;
    QString text;
    if (tag.type != PropertyType::String || stream.version() < 64) {
        text = fromWindows1252(upToNul(readBytes(stream, std::min(tag.size, unitsRead))));
    } else {
        const qint32 count = stream.compactIndex();
        // A negative count means UTF-16 units: -5 means 10 bytes. The read is capped at unitsRead
        // bytes for Windows-1252 and twice that for UTF-16; with longest 100, that is 201 and 402
        // bytes.
        const qint64 bytes = count < 0 ? -qint64(count) * 2 : count;
        if (stream.position() + bytes > valueEnd)
            throw MalformedPackage{"a string runs past its property"};
        const QByteArray raw = readBytes(stream, std::min(bytes, count < 0 ? unitsRead * 2 : unitsRead));
        text = count < 0 ? fromUtf16(raw) : fromWindows1252(upToNul(raw));
    }
    // Whatever was left unread is skipped, so the stream always ends up right after the property.
    stream.skip(valueEnd - stream.position());
    return cutText(std::move(text), longest);
}
