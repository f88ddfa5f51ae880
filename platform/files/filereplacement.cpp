#include "platform/files/filereplacement.h"

#include "platform/files/descriptor.h"
#include "platform/files/folderreader.h"
#include "platform/files/stopsignals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const char *what, int error)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The links a path may pass through before it is taken for a circle, as the system counts them.
constexpr int mostLinks = 40;

// The path with every link resolved; a file that does not exist yet keeps its name in its
// folder's resolved path, and a link to a file that does not exist yet leads to the file it
// names. Empty when the links run in a circle or name a folder that does not exist.
HostPath followed(const HostPath &file)
{
    if (const HostPath target = file.canonical(); !target.isEmpty())
        return target;
    if (errno != ENOENT)
        return file;
    HostPath at = file;
    for (int links = 0; links < mostLinks; ++links) {
        const HostPath folder = at.parent().canonical();
        if (folder.isEmpty())
            return {};
        const HostPath here = folder / at.fileName();
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(here.c_str(), target.data(), size_t(target.size()));
        if (length < 0)
            return here; // no link: the file to make
        target.truncate(length);
        at = target.startsWith('/') ? HostPath(target) : folder / target;
    }
    return {};
}


} // namespace

bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

bool renameWithoutReplacing(const HostPath &from, const HostPath &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

void flushFolder(const HostPath &folder)
{
    const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor)
        ::fsync(descriptor.get());
}

FileReplacement::FileReplacement(const HostPath &file, qint64 cap)
    : m_target(followed(file))
    , m_cap(cap)
{
}

QString FileReplacement::whyNot() const
{
    if (m_target.isEmpty())
        return QStringLiteral("a link to a folder that does not exist, or links in a circle");
    struct stat info;
    if (::stat(m_target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return systemError("cannot be examined", errno);
    } else {
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("not a regular file");
        if (info.st_size > m_cap)
            return QStringLiteral("larger than %1 bytes").arg(m_cap);
        // A player makes the file read-only to keep the game's settings as they are; that
        // holds for every user, the one who may write anything too.
        if ((info.st_mode & S_IWUSR) == 0)
            return QStringLiteral("read-only");
        if (::access(m_target.c_str(), R_OK | W_OK) != 0)
            return systemError("cannot be written", errno);
    }
    if (::access(m_target.parent().c_str(), W_OK | X_OK) != 0)
        return systemError("its folder cannot be written", errno);
    return {};
}

FileRead FileReplacement::read() const
{
    return m_target.readRegularFile(m_cap);
}

namespace {

// Whether the name is one this writer gives its new files beside NAME: ".NAME.tarnwick-" and
// the six letters and digits the system chooses.
bool isOwnTemporary(QByteArrayView entry, QByteArrayView name)
{
    const QByteArray prefix = '.' + name.toByteArray() + ".tarnwick-";
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    return std::all_of(entry.end() - 6, entry.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// New files of an earlier write that was cut short: a process killed between writing one and
// renaming it leaves it for good.
void removeStaleTemporaries(const HostPath &file)
{
    KeptFolderNames names;
    for (const KeptFolderNames::Entry &entry : names.entriesOf(file.parent())) {
        if (!entry.isFolder && isOwnTemporary(entry.name, file.fileName())) {
            const HostPath stale = file.parent() / entry.name;
            struct stat info;
            if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ::unlink(stale.c_str());
        }
    }
}

} // namespace

QString FileReplacement::replace(QByteArrayView bytes) const
{
    if (const QString why = whyNot(); !why.isEmpty())
        return why;
    const StopSignals stopping;
    removeStaleTemporaries(m_target);
    struct stat info;
    const bool existed = ::stat(m_target.c_str(), &info) == 0;
    const mode_t mode = existed ? (info.st_mode & 07777) : mode_t(0644);

    QByteArray temporary = m_target.parent().bytes() + "/." + m_target.fileName() + ".tarnwick-XXXXXX";
    const Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file)
        return systemError("a new file cannot be made beside it", errno);
    const auto failed = [&temporary](const char *what) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(what, error);
    };
    if (!writeAll(file.get(), bytes))
        return failed("cannot be written");
    if (::fchmod(file.get(), mode) != 0)
        return failed("its mode cannot be kept");
    // Its owner and group as far as this user may give them: all of them as root, the group
    // where the user belongs to it; a file made new is the user's.
    if (existed && ::fchown(file.get(), info.st_uid, info.st_gid) != 0)
        [[maybe_unused]] const int kept = ::fchown(file.get(), uid_t(-1), info.st_gid);
    if (::fsync(file.get()) != 0)
        return failed("cannot be flushed to the disk");
    if (StopSignals::noted()) {
        errno = EINTR;
        return failed("was not replaced: the program was asked to end");
    }
    if (::rename(temporary.constData(), m_target.c_str()) != 0)
        return failed("cannot be replaced");
    flushFolder(m_target.parent());
    return {};
}
