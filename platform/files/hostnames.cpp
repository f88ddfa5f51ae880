#include "platform/files/hostnames.h"

namespace HostNames {
namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The code point of the well-formed UTF-8 sequence at bytes[at], and its length; a length of 0
// when the bytes there are no such sequence (overlong forms and surrogates included).
struct Decoded
{
    char32_t code = 0;
    int length = 0;
};

Decoded decodeUtf8(const unsigned char *bytes, qsizetype remaining)
{
    const unsigned char lead = bytes[0];
    int length;
    char32_t code;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    if (remaining < length)
        return {};
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return {};
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

bool isEscape(char32_t code)
{
    return code >= escapeBase && code <= escapeBase + 0xFF;
}

void appendCode(QString &out, char32_t code)
{
    if (code < 0x10000) {
        out.append(QChar(char16_t(code)));
    } else {
        out.append(QChar::highSurrogate(code));
        out.append(QChar::lowSurrogate(code));
    }
}

// The byte that an escape character stands for, or -1 for a private-use character that no
// host name decodes to (typed by the user, or U+F000, which would be a NUL); such a
// character is written as UTF-8.
int escapedByte(char16_t c)
{
    if (!isEscape(c))
        return -1;
    const int byte = c - escapeBase;
    return byte >= 0x80 || (byte > 0 && isForbiddenInNames(char16_t(byte))) ? byte : -1;
}

} // namespace

QString toText(const char *text, qsizetype length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    QString out;
    out.reserve(length);
    qsizetype at = 0;
    while (at < length) {
        const unsigned char c = bytes[at];
        if (isPlainAscii(c)) {
            out.append(QLatin1Char(char(c)));
            ++at;
            continue;
        }
        const Decoded decoded = c < 0x80 ? Decoded{} : decodeUtf8(bytes + at, length - at);
        if (decoded.length > 0 && !isEscape(decoded.code)) {
            appendCode(out, decoded.code);
            at += decoded.length;
        } else {
            out.append(QChar(char16_t(escapeBase + c)));
            ++at;
        }
    }
    return out;
}

void appendBytes(QByteArray &out, QStringView text)
{
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            out += text.mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = escapedByte(text[i].unicode());
        if (byte < 0)
            continue;
        flushRun(i);
        out += char(byte);
        runStart = i + 1;
    }
    flushRun(text.size());
}

QByteArray toBytes(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    appendBytes(out, text);
    return out;
}

} // namespace HostNames
