#include "platform/files/hostpath.h"

#include "platform/files/folderreader.h"

#include <QList>
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<struct stat> statOf(const QByteArray &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

HostPath HostPath::operator/(QByteArrayView relative) const
{
    QByteArray path = m_bytes;
    if (!path.endsWith('/') && !relative.isEmpty())
        path += '/';
    path += relative;
    return HostPath(std::move(path));
}

HostPath HostPath::parent() const
{
    const HostPath clean = cleaned();
    const qsizetype slash = clean.m_bytes.lastIndexOf('/');
    if (slash < 0)
        return HostPath(QByteArray("."));
    return HostPath(slash == 0 ? QByteArray("/") : clean.m_bytes.left(slash));
}

QByteArray HostPath::fileName() const
{
    const HostPath clean = cleaned();
    return clean.m_bytes.mid(clean.m_bytes.lastIndexOf('/') + 1);
}

HostPath HostPath::cleaned() const
{
    if (m_bytes.isEmpty())
        return {};
    QList<QByteArray> parts;
    for (const QByteArray &part : m_bytes.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." && !parts.isEmpty() && parts.last() != "..")
            parts.removeLast();
        else if (part != ".." || !isAbsolute())
            parts.append(part);
    }
    QByteArray path = isAbsolute() ? QByteArray("/") : QByteArray();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += '/';
        path += parts[i];
    }
    return HostPath(path.isEmpty() ? QByteArray(".") : path);
}

bool HostPath::isFolder() const
{
    const auto info = statOf(m_bytes);
    return info && S_ISDIR(info->st_mode);
}

bool HostPath::isFile() const
{
    const auto info = statOf(m_bytes);
    return info && S_ISREG(info->st_mode);
}

bool HostPath::isExecutableFile() const
{
    return isFile() && ::access(c_str(), X_OK) == 0;
}

bool HostPath::exists() const
{
    return statOf(m_bytes).has_value();
}

std::optional<QByteArray> HostPath::readRegularFile(qint64 cap, qint64 *bytesRead) const
{
    const Descriptor file(::open(c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray bytes(cap + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (ssize_t got; filled < bytes.size() && (got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled))) > 0;)
        filled += got;
    if (bytesRead)
        *bytesRead += filled;
    if (filled > cap)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

bool HostPath::sameFileAs(const HostPath &other) const
{
    const auto a = statOf(m_bytes);
    const auto b = statOf(other.m_bytes);
    return a && b ? a->st_dev == b->st_dev && a->st_ino == b->st_ino : *this == other;
}

std::optional<HostPath> HostPath::findIgnoringCase(QByteArrayView relative, bool foldersOnly) const
{
    HostPath current = *this;
    std::optional<FolderReader> reader; // its buffer only where a name must be looked for
    for (const QByteArray &component : relative.toByteArray().split('/')) {
        if (component.isEmpty())
            continue;
        const HostPath exact = current / component;
        if (foldersOnly ? exact.isFolder() : exact.exists()) {
            current = exact;
            continue;
        }
        const QString wanted = HostNames::toText(component);
        const Descriptor folder = openFolderAt(AT_FDCWD, current.c_str());
        QList<QByteArray> matches;
        if (!folder)
            return std::nullopt;
        if (!reader)
            reader.emplace();
        reader->read(folder, [](qsizetype) {}, [&](const char *name, qsizetype length, bool isFolder) {
            if ((isFolder || !foldersOnly) && HostNames::toText(name, length).compare(wanted, Qt::CaseInsensitive) == 0)
                matches.append(QByteArray(name, length));
        });
        if (matches.isEmpty())
            return std::nullopt;
        std::sort(matches.begin(), matches.end());
        current = current / matches.first();
    }
    return current;
}
