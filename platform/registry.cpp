/*
 * Reads the system.reg of a Wine prefix and searches its text for the open command of a URL scheme
 * and for the folders of installed games. read returns the file's bytes, or nothing when it
 * cannot; the other two take those bytes and match text rather than parse the registry format.
 */
#include "platform/registry.h"

#include "platform/hostnames.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WineRegistry {
namespace {

// A real registry is a few megabytes; anything far larger is not one.
constexpr qint64 sizeCap = 256 * 1024 * 1024;

// Wine writes a backslash inside a key or a string as two.
QString unescaped(QStringView text)
{
    // A backslash takes the next character as written, so the text C:\\Games becomes C:\Games; a
    // lone trailing backslash is kept.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

QByteArray read(const QString &prefix)
{
    const QByteArray path = HostNames::toBytes(QString(prefix + QStringLiteral("/system.reg")));
    // O_NONBLOCK keeps the open of a pipe from hanging, and the regular-file check below then
    // turns it away.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray contents;
    struct stat info;
    // A failed stat, a file that is not regular or one over the cap gives empty contents.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= sizeCap) {
        contents.resize(qsizetype(info.st_size));
        qsizetype filled = 0;
        while (filled < contents.size()) {
            const ssize_t got = ::read(fd, contents.data() + filled, size_t(contents.size() - filled));
            // Stops at end of file or an error, and the array is cut to what was read.
            if (got <= 0)
                break;
            filled += got;
        }
        contents.resize(filled);
    }
    ::close(fd);
    return contents;
}

bool registersScheme(const QByteArray &registry, const QString &scheme)
{
    // Backslashes doubled as Wine writes them, and both sides lowered so case does not matter; the
    // key counts only at the start of the text or after a newline.
    const QByteArray key = "[software\\\\classes\\\\" + scheme.toUtf8().toLower() + "\\\\shell\\\\open\\\\command]";
    const QByteArray lower = registry.toLower();
    return lower.startsWith(key) || lower.contains(QByteArray('\n' + key));
}

QStringList installedGameFolders(const QByteArray &registry)
{
    static const QRegularExpression key(
        QStringLiteral(R"(^\[Software\\\\Unreal Technology\\\\Installed Apps\\\\[^\]]*\])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Captures the quoted value still escaped; unescaped removes the doubling.
    static const QRegularExpression folder(QStringLiteral(R"re(^"Folder"="((?:[^"\\]|\\.)*)")re"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(registry);
    QStringList folders;
    for (auto keys = key.globalMatch(text); keys.hasNext();) {
        const auto found = keys.next();
        qsizetype at = found.capturedEnd();
        // The key's values run to the next blank line.
        const qsizetype end = text.indexOf(QStringLiteral("\n\n"), at);
        for (const QStringView line : QStringView(text).mid(at, end < 0 ? -1 : end - at).split(u'\n')) {
            const auto value = folder.match(line.trimmed().toString());
            if (value.hasMatch())
                folders << unescaped(value.capturedView(1));
        }
    }
    return folders;
}

} // namespace WineRegistry
