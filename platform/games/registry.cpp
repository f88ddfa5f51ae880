#include "platform/games/registry.h"


namespace WineRegistry {
namespace {

// A real registry is a few megabytes; the start-up must not read, nor hold, much more.
constexpr qint64 sizeCap = 16 * 1024 * 1024;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Decodes Wine's escapes in a key or a string, up to the closing character (']' or '"'):
// \xH to \xHHHH for a character above 0x7f, \ and up to three octal digits, \n \r \t \a \b
// \e \f \v, and \ before any other character for that character. `at` ends past the closer.
QString unescaped(const QByteArray &line, qsizetype &at, char closer)
{
    QString text;
    while (at < line.size() && line[at] != closer) {
        const char c = line[at++];
        if (c != '\\' || at >= line.size()) {
            text.append(QLatin1Char(c));
            continue;
        }
        const char next = line[at++];
        if (next == 'x') {
            char16_t code = 0;
            for (int digits = 0; digits < 4 && at < line.size() && isHexDigit(line[at]); ++digits)
                code = char16_t(code * 16 + hexValue(line[at++]));
            text.append(QChar(code));
        } else if (next >= '0' && next <= '7') {
            int code = next - '0';
            for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++digits)
                code = code * 8 + (line[at++] - '0');
            text.append(QChar(char16_t(code)));
        } else {
            static constexpr char named[] = "n\nr\rt\ta\ab\be\x1b" "f\fv\v";
            char plain = next;
            for (size_t i = 0; i + 1 < sizeof named; i += 2) {
                if (named[i] == next)
                    plain = named[i + 1];
            }
            text.append(QLatin1Char(plain));
        }
    }
    ++at; // the closer
    return text;
}

// The value a key of interest holds the game's folder in, or nothing for any other key. The
// 32-bit installers in a 64-bit prefix write below Wow6432Node.
QString folderValueOf(QString key)
{
    key = key.toLower();
    if (!key.startsWith(u"software\\"))
        return {};
    key.remove(0, 9);
    if (key.startsWith(u"wow6432node\\"))
        key.remove(0, 12);
    if (key.startsWith(u"unreal technology\\installed apps\\"))
        return QStringLiteral("folder");
    if (key.startsWith(u"gog.com\\games\\"))
        return QStringLiteral("path");
    return {};
}

// Calls line(text) for each line of the registry, in one pass.
template <typename Line>
void forEachLine(const QByteArray &registry, Line line)
{
    qsizetype start = 0;
    while (start < registry.size()) {
        qsizetype end = registry.indexOf('\n', start);
        if (end < 0)
            end = registry.size();
        line(QByteArray::fromRawData(registry.constData() + start, end - start).trimmed());
        start = end + 1;
    }
}

} // namespace

QByteArray read(const HostPath &prefix)
{
    return (prefix / "system.reg").readRegularFile(sizeCap).bytes;
}

bool registersScheme(const QByteArray &registry, const QString &scheme)
{
    const QByteArray key = "[software\\\\classes\\\\" + scheme.toUtf8().toLower() + "\\\\shell\\\\open\\\\command]";
    const QByteArray lower = registry.toLower();
    return lower.startsWith(key) || lower.contains(QByteArray('\n' + key));
}

QString schemeProgram(const QByteArray &registry, const QString &scheme)
{
    const QString key = QStringLiteral("software\\classes\\") + scheme.toLower() + QStringLiteral("\\shell\\open\\command");
    bool inKey = false;
    QString command;
    forEachLine(registry, [&](const QByteArray &line) {
        if (line.startsWith('[')) {
            qsizetype at = 1;
            inKey = unescaped(line, at, ']').compare(key, Qt::CaseInsensitive) == 0;
        } else if (inKey && line.startsWith("@=\"")) {
            qsizetype at = 3;
            command = unescaped(line, at, '"');
        }
    });
    command = command.trimmed();
    if (command.startsWith(u'"')) {
        const qsizetype close = command.indexOf(u'"', 1);
        return close < 0 ? QString() : command.sliced(1, close - 1).trimmed();
    }
    return command.first(command.indexOf(u' ') < 0 ? command.size() : command.indexOf(u' '));
}

QStringList installedGameFolders(const QByteArray &registry)
{
    QStringList folders;
    QString wanted; // the value the current key holds the folder in; empty for other keys
    forEachLine(registry, [&](const QByteArray &line) {
        if (line.startsWith('[')) {
            qsizetype at = 1;
            wanted = folderValueOf(unescaped(line, at, ']'));
        } else if (!wanted.isEmpty() && line.startsWith('"')) {
            qsizetype at = 1;
            const QString name = unescaped(line, at, '"');
            if (name.compare(wanted, Qt::CaseInsensitive) == 0 && line.mid(at, 2) == "=\"") {
                at += 2;
                folders << unescaped(line, at, '"');
            }
        }
    });
    return folders;
}

} // namespace WineRegistry
