#pragma once

#include "platform/windowsnames.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Host file names are bytes; the program's names are Windows names in text. Each host name
// becomes a text that turns back into exactly the same bytes, so two folders never merge and
// the folder a user picks is the folder read:
// - a character that Windows forbids in names (control characters and "*:<>?|\ ) becomes
//   the private-use character U+F000 plus its code, as Cygwin writes them;
// - a byte that is not part of valid UTF-8 becomes U+F000 plus the byte (U+F080 to U+F0FF);
// - a host name that itself spells a character U+F000 to U+F0FF in UTF-8 is written byte by
//   byte the same way, so that those characters stand for bytes and nothing else.
// A launch address never carries a forbidden character in raw form, then.
namespace HostNames {

constexpr char16_t escapeBase = 0xF000;

constexpr bool isForbiddenInNames(char16_t c)
{
    return WindowsNames::isForbidden(c);
}

// ASCII bytes that stand for themselves.
constexpr bool isPlainAscii(unsigned char c)
{
    return c > 0 && c < 0x80 && !isForbiddenInNames(c);
}

QString toText(const char *bytes, qsizetype length);
inline QString toText(const QByteArray &bytes)
{
    return toText(bytes.constData(), bytes.size());
}
void appendBytes(QByteArray &out, QStringView text);
QByteArray toBytes(QStringView text);

} // namespace HostNames
