/*
 * Builds, cleans and resolves host paths as raw bytes, and asks the file system about them through
 * stat, open, realpath and getcwd. resolved calls the system only for paths that hold "..", and
 * parent and fileName work on its result. findIgnoringCase walks a relative path one component at
 * a time: it tries the exact name first, then falls back to a case-blind search in folder listings
 * that KeptFolderNames reads once and keeps sorted.
 */
#include "platform/files/hostpath.h"

#include "platform/files/folderreader.h"

#include <QList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<struct stat> statOf(const QByteArray &path)
{
    struct stat info;
    // An empty path is refused before stat is called, so every query on an empty HostPath gives
    // false or the default Stamp.
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

HostPath HostPath::operator/(QByteArrayView relative) const
{
    QByteArray path = m_bytes;
    // A slash is added only where one is missing: "a" / "b" gives "a/b", "/" / "b" gives "/b", and
    // an empty relative part leaves the path unchanged.
    if (!path.endsWith('/') && !relative.isEmpty())
        path += '/';
    path += relative;
    return HostPath(std::move(path));
}

HostPath HostPath::parent() const
{
    const HostPath clean = resolved();
    const qsizetype slash = clean.m_bytes.lastIndexOf('/');
    // A last part of "..", which is left when realpath could not resolve it, cannot simply be
    // dropped to go up; one more ".." is added instead, so ".." gives "../..".
    if (clean.m_bytes.mid(slash + 1) == "..")
        return clean / "..";
    if (slash < 0)
        return HostPath(QByteArray("."));
    return HostPath(slash == 0 ? QByteArray("/") : clean.m_bytes.left(slash));
}

QByteArray HostPath::fileName() const
{
    const HostPath clean = resolved();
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
        // A ".." cancels the part before it unless that part is itself "..". In an absolute path a
        // leading ".." is dropped, so "/../a/./b/../c" cleans to "/a/c", while "../../x" stays as
        // it is.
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
    // A path that cleans to nothing, such as "a/..", becomes ".".
    return HostPath(path.isEmpty() ? QByteArray(".") : path);
}

namespace {

QByteArray joined(QByteArray path, const QList<QByteArray> &parts)
{
    for (const QByteArray &part : parts) {
        if (!path.isEmpty() && !path.endsWith('/'))
            path += '/';
        path += part;
    }
    return path.isEmpty() ? QByteArray(".") : path;
}

} // namespace

HostPath HostPath::canonical() const
{
    char resolved[PATH_MAX];
    // realpath needs every component of the path to exist; when it fails, or the path is empty,
    // the result is the empty path.
    return !m_bytes.isEmpty() && ::realpath(c_str(), resolved) ? HostPath(QByteArray(resolved)) : HostPath();
}

HostPath HostPath::resolved() const
{
    if (m_bytes.isEmpty())
        return {};
    QList<QByteArray> parts;
    qsizetype lastUp = -1;
    for (const QByteArray &part : m_bytes.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            lastUp = parts.size();
        parts.append(part);
    }
    const QByteArray root = isAbsolute() ? QByteArray("/") : QByteArray();
    if (lastUp < 0)
        return HostPath(joined(root, parts));
    // The system takes each ".." from the folder the path has reached, links followed.
    char *real = ::realpath(joined(root, parts.mid(0, lastUp + 1)).constData(), nullptr);
    if (!real)
        return HostPath(joined(root, parts));
    const QByteArray base(real);
    std::free(real);
    return HostPath(joined(base, parts.mid(lastUp + 1)));
}

HostPath::Stamp HostPath::stamp() const
{
    const auto info = statOf(m_bytes);
    if (!info)
        return {};
    // The modification time in nanoseconds: 5 s and 250 ns give 5000000250.
    return {qint64(info->st_size), qint64(info->st_mtim.tv_sec) * 1000000000 + info->st_mtim.tv_nsec};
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

FileRead HostPath::readRegularFile(qint64 cap, qint64 *bytesRead) const
{
    FileRead result;
    // O_NONBLOCK keeps open from blocking on a fifo, which the S_ISREG check then refuses.
    const Descriptor file(::open(c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!file || ::fstat(file.get(), &info) != 0) {
        result.failure = FileRead::Failure::CannotOpen;
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.failure = FileRead::Failure::NotRegular;
        return result;
    }
    // One byte more than the cap is requested, so filling it shows the file is too large without
    // reading the rest: with a cap of 10, filling 11 bytes means TooLarge.
    QByteArray bytes(cap + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        // A read cut short by a signal is retried; a return of 0 (end of file) or an error ends
        // the loop.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.failure = FileRead::Failure::ReadError;
            result.error = errno;
        }
        if (got <= 0)
            break;
        filled += got;
    }
    if (bytesRead)
        *bytesRead += filled;
    if (result.failure != FileRead::Failure::None)
        return result;
    if (filled > cap) {
        result.failure = FileRead::Failure::TooLarge;
        return result;
    }
    bytes.truncate(filled);
    result.bytes = std::move(bytes);
    return result;
}

QString FileRead::why(qint64 cap) const
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::CannotOpen:
        return QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(error));
    case Failure::NotRegular:
        return QStringLiteral("not a regular file");
    case Failure::TooLarge:
        return QStringLiteral("larger than %1 bytes").arg(cap);
    case Failure::ReadError:
        return QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(error));
    }
    return {};
}

bool HostPath::sameFileAs(const HostPath &other) const
{
    const auto a = statOf(m_bytes);
    const auto b = statOf(other.m_bytes);
    return a && b ? a->st_dev == b->st_dev && a->st_ino == b->st_ino : *this == other;
}

std::optional<HostPath> HostPath::findIgnoringCase(QByteArrayView relative, bool foldersOnly, KeptFolderNames *kept) const
{
    std::optional<KeptFolderNames> local;
    HostPath current = *this;
    for (const QByteArray &component : relative.toByteArray().split('/')) {
        if (component.isEmpty())
            continue;
        const HostPath exact = current / component;
        // The exact name is tried first, so a folder is listed only for a component whose case
        // differs.
        if (foldersOnly ? exact.isFolder() : exact.exists()) {
            current = exact;
            continue;
        }
        if (!kept)
            kept = &local.emplace();
        const QString wanted = HostNames::toText(component);
        const QList<KeptFolderNames::Entry> &entries = kept->entriesOf(current);
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const KeptFolderNames::Entry &entry) {
            // Both names are turned into text first, so case is compared on characters rather than
            // on bytes; because the listing is sorted, the first of several names that differ only
            // in case wins.
            return (entry.isFolder || !foldersOnly) && HostNames::toText(entry.name).compare(wanted, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.end())
            return std::nullopt;
        current = current / match->name;
    }
    return current;
}

KeptFolderNames::KeptFolderNames() = default;
KeptFolderNames::~KeptFolderNames() = default;

const QList<KeptFolderNames::Entry> &KeptFolderNames::entriesOf(const HostPath &folder)
{
    // A folder is listed only once. Later calls return the kept list, and that includes the empty
    // list kept for a folder that could not be opened.
    const auto found = m_folders.constFind(folder);
    if (found != m_folders.cend())
        return *found;
    QList<Entry> &entries = m_folders[folder];
    const Descriptor opened = openFolderAt(AT_FDCWD, folder.c_str());
    if (!opened)
        return entries;
    if (!m_reader)
        m_reader = std::make_unique<FolderReader>();
    ++m_listings;
    m_reader->read(opened, [](qsizetype) {}, [&](const char *name, qsizetype length, bool isFolder) {
        const QByteArrayView bytes(name, length);
        if (bytes != "." && bytes != "..")
            entries.append({bytes.toByteArray(), isFolder});
    });
    // Sorting by bytes makes the choice among names that differ only in case independent of the
    // order in which the file system lists them.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

std::optional<HostPath> HostPath::fromFileAddress(QByteArrayView address)
{
    if (!address.startsWith("file:"))
        return std::nullopt;
    QByteArrayView rest = address.sliced(5);
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView host = slash < 0 ? rest : rest.first(slash);
        if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash);
    }
    const QByteArray path = QByteArray::fromPercentEncoding(rest.toByteArray());
    // Percent decoding can produce a NUL byte, which would cut the path short for the system, so
    // such an address is refused, and so is a relative one.
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    return HostPath(path);
}

HostPath HostPath::currentFolder()
{
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        // The buffer doubles on ERANGE until it is past 1 MiB; any other error, for example a
        // working folder that has been removed, gives the empty path.
        if (errno != ERANGE || folder.size() > 1024 * 1024)
            return {};
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    return HostPath(folder);
}
