/*
 * Reads the file list of a .umod installer and turns each stored name into UTF-8, refusing with a
 * reason at the first thing that does not add up. readUmodDirectory fetches the 20-byte trailer
 * through `bytesAt` and checks its magic number and recorded size. It then fetches the whole list
 * at once and walks it with a ByteCursor. A MalformedPackage that the cursor throws on a short
 * read becomes the "cut short" refusal. utf8NameOf is applied to every name.
 */
#include "platform/downloads/umodfile.h"

#include "platform/mapinfo/packagestream.h"
#include "platform/windows1252.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

// Longer than any path of a game folder.
constexpr qint32 longestName = 1024;
// The smallest entry of the list: a length, one letter and its NUL, and three numbers.
constexpr qint64 smallestEntry = 1 + 2 + 12;

// A byte is refused when it is NUL, or when it lies in 0x80–0x9F and Windows1252::toUnicode hands
// it back unchanged, which marks it as undefined in that code page; bytes from 0xA0 up always
// pass.
bool isWindows1252(const QByteArray &name)
{
    for (const char byte : name) {
        const auto value = static_cast<unsigned char>(byte);
        if (value == 0 || (value >= 0x80 && value < 0xA0 && Windows1252::toUnicode(value) == char16_t(value)))
            return false;
    }
    return true;
}

// An empty file list with the reason: a non-empty failure text is what marks the read as failed.
UmodDirectory refused(const QString &why)
{
    return {{}, why};
}

} // namespace

std::optional<QByteArray> utf8NameOf(const QByteArray &name)
{
    // A NUL is rejected before decoding because a UTF-8 decoder would accept it as a valid
    // character.
    if (name.contains('\0'))
        return std::nullopt;
    // Stateless, so hasError() reflects this name alone and nothing carries over between names.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(name);
    if (!utf8.hasError())
        return name;
    if (!isWindows1252(name))
        return std::nullopt;
    // In Windows-1252 each byte becomes exactly one UTF-16 unit, so the string is sized to the
    // byte count and filled in place.
    QString converted(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        converted[i] = QChar(Windows1252::toUnicode(static_cast<unsigned char>(name[i])));
    return converted.toUtf8();
}

UmodDirectory readUmodDirectory(qint64 fileSize, const std::function<QByteArray(qint64, qint64)> &bytesAt)
{
    using namespace Umod;
    if (fileSize < trailerSize)
        return refused(QStringLiteral("too short to be a mod installer"));
    const QByteArray trailer = bytesAt(fileSize - trailerSize, trailerSize);
    if (trailer.size() != trailerSize)
        return refused(QStringLiteral("its end cannot be read"));
    const auto word = [&trailer](int index) { return qFromLittleEndian<quint32>(trailer.constData() + 4 * index); };
    if (word(0) != magic)
        return refused(QStringLiteral("not a mod installer: its last bytes are not an installer's"));
    // word(2) is the size the installer records for itself; a copy that is cut short or has bytes
    // appended fails here.
    if (qint64(word(2)) != fileSize)
        return refused(QStringLiteral("the installer says it is %1 bytes long, but it is %2").arg(word(2)).arg(fileSize));
    // The word is unsigned, so listStart is never negative. For example, a 1000-byte file has
    // listEnd 980, and a list said to start at 990 is refused.
    const qint64 listStart = word(1);
    const qint64 listEnd = fileSize - trailerSize;
    if (listStart > listEnd)
        return refused(QStringLiteral("its file list starts past its end"));
    if (listEnd - listStart > largestDirectory)
        return refused(QStringLiteral("its file list is far longer than an installer's"));
    const QByteArray list = bytesAt(listStart, listEnd - listStart);
    if (list.size() != listEnd - listStart)
        return refused(QStringLiteral("its file list cannot be read"));

    UmodDirectory directory;
    try {
        ByteCursor cursor(list.constData(), list.constData() + list.size(), 0);
        const qint32 count = cursor.compactIndex();
        // Every entry needs at least smallestEntry (15) bytes, so with 300 bytes left at most 20
        // entries can fit; this also bounds the reserve below.
        if (count < 0 || count > cursor.remaining() / smallestEntry)
            return refused(QStringLiteral("its file count runs past its end"));
        directory.files.reserve(count);
        for (qint32 i = 0; i < count; ++i) {
            const qint32 length = cursor.compactIndex();
            // The length counts the NUL, so 2 is the shortest name: one letter and its end.
            if (length < 2 || length > longestName)
                return refused(QStringLiteral("file %1 of its list has a name of impossible length").arg(i + 1));
            const QByteArrayView stored = cursor.view(length);
            if (stored.back() != '\0')
                return refused(QStringLiteral("file %1 of its list has a name without its end").arg(i + 1));
            const std::optional<QByteArray> name = utf8NameOf(stored.chopped(1).toByteArray());
            if (!name)
                return refused(QStringLiteral("file %1 of its list has a name that is neither UTF-8 nor Windows-1252")
                                   .arg(i + 1));
            // A braced initialiser evaluates left to right, so the offset is read before the size,
            // matching their order in the list.
            UmodFile file{*name, cursor.u32(), cursor.u32()};
            cursor.u32(); // flags: what the installer does with the file, which Tarnwick decides itself
            // Both values are 32-bit words widened to qint64, so the sum cannot overflow; each
            // file must end at or before the list's start.
            if (file.offset + file.size > listStart)
                return refused(QStringLiteral("%1 lies past the installer's files").arg(QString::fromUtf8(file.name)));
            directory.files.append(std::move(file));
        }
    } catch (const MalformedPackage &) {
        return refused(QStringLiteral("its file list is cut short"));
    }
    return directory;
}
