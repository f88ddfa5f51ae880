/*
 * Keeps an append-only journal per process of what an install or removal changed on disk, and
 * undoes unfinished ones later. Each record is a line: T (a temporary file, its destination and
 * its device and inode), F (a folder made), M (a file moved aside, its original path and identity)
 * or K (the removal is kept). The journal file is made on the first append, held under flock while
 * the process lives and deleted by ended(). A journal whose lock another process can take belongs
 * to a process that has gone, and rollBackUnfinished replays it newest first. A separate lock file
 * for each game folder lets one install run there at a time.
 */
#include "platform/downloads/installjournal.h"

#include "platform/files/datafolder.h"
#include "platform/files/filereplacement.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record is a line of fields separated by blanks, each path in Base64: a path may hold any
// byte but NUL.
QByteArray field(const HostPath &path)
{
    // Base64 holds neither blanks nor newlines, so splitting on ' ' and '\n' cannot cut a path
    // apart.
    return path.bytes().toBase64();
}

HostPath pathOf(const QByteArray &field)
{
    return HostPath(QByteArray::fromBase64(field));
}

QByteArray identityOf(const struct stat &info)
{
    // Two blank-separated fields, which is why T and M records have five fields.
    return QByteArray::number(quint64(info.st_dev)) + ' ' + QByteArray::number(quint64(info.st_ino));
}

// The file's device and inode, when it is a regular file: what a rename keeps, so that a file
// placed by an install is told from another of the same name.
QByteArray identityOf(const HostPath &file)
{
    struct stat info;
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? identityOf(info) : QByteArray();
}

void removeIfOwn(const HostPath &file, const QByteArray &identity, QStringList &told)
{
    // The file is removed only while it is still the same inode: if it has since been replaced by
    // another file of that name, it stays.
    if (!identity.isEmpty() && identityOf(file) == identity && ::unlink(file.c_str()) == 0)
        told << QStringLiteral("removed %1, left by an install cut short").arg(file.text());
}

// A file moved aside by a removal: gone for good once the removal was kept, else put back where
// its name is still free.
void putBackOrRemove(const HostPath &aside, const HostPath &original, const QByteArray &identity, bool kept, QStringList &told)
{
    // Nothing is done when the hidden file is gone or is no longer the file moved aside.
    if (identityOf(aside) != identity)
        return;
    if (kept)
        removeIfOwn(aside, identity, told);
    else if (renameWithoutReplacing(aside, original))
        told << QStringLiteral("put back %1, taken away by a removal cut short").arg(original.text());
}

// Takes back one journal's install or removal, newest first.
void rollBack(const QByteArray &journal, QStringList &told)
{
    QList<QByteArray> records = journal.split('\n');
    // A K line anywhere in the journal settles every M record in it.
    const bool removalKept = records.contains("K");
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        const QList<QByteArray> fields = record->split(' ');
        // Lines of any other shape, K among them, are passed over.
        if (fields.size() == 5 && fields[0] == "M") {
            putBackOrRemove(pathOf(fields[1]), pathOf(fields[2]), fields[3] + ' ' + fields[4], removalKept, told);
        } else if (fields.size() == 5 && fields[0] == "T") {
            const QByteArray identity = fields[3] + ' ' + fields[4];
            // A T file may still be at its temporary name or already renamed to its destination;
            // the identity, which a rename keeps, finds it at either.
            removeIfOwn(pathOf(fields[1]), identity, told);
            removeIfOwn(pathOf(fields[2]), identity, told);
        } else if (fields.size() == 2 && fields[0] == "F") {
            const HostPath folder = pathOf(fields[1]);
            // rmdir removes only an empty folder; replaying newest first, inner folders come
            // before their parents.
            if (::rmdir(folder.c_str()) == 0)
                told << QStringLiteral("removed the folder %1, made by an install cut short").arg(folder.text());
        }
    }
}

} // namespace

InstallJournal::InstallJournal(HostPath folder)
    : m_folder(std::move(folder))
{
}

InstallJournal::~InstallJournal()
{
    // A journal still open when the object goes is deleted, so only a process that dies without
    // unwinding leaves one behind.
    ended();
}

bool InstallJournal::open()
{
    // Opens once: later calls return the first outcome, and after a failure no new attempt is
    // made, so the install goes on unjournalled.
    if (m_fd || m_failed)
        return bool(m_fd);
    // Set first so that every early return below counts as a failure.
    m_failed = true;
    if (m_folder.isEmpty() || !madeWithParents(m_folder))
        return false;
    const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    m_file = m_folder / QByteArray("install-" + QByteArray::number(::getpid()) + '-' + suffix + ".journal");
    // O_EXCL with the pid and a random 64-bit suffix, as in "install-1234-k3x9.journal", keeps
    // each journal to one owner.
    m_fd = Descriptor(::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600));
    if (!m_fd)
        return false;
    // Held while this process lives: a journal whose lock can be taken is an install's that
    // has gone.
    ::flock(m_fd.get(), LOCK_EX);
    // Flushes the folder so the new journal's name is on the disk too.
    flushFolder(m_folder);
    m_failed = false;
    return true;
}

void InstallJournal::append(QByteArray record)
{
    record += '\n';
    if (open() && !writeAll(m_fd.get(), record))
        m_failed = true;
}

void InstallJournal::temporaryMade(const HostPath &temporary, const HostPath &destination)
{
    const QByteArray identity = identityOf(temporary);
    // A temporary that is missing or not a regular file is not journalled.
    if (!identity.isEmpty())
        append("T " + field(temporary) + ' ' + field(destination) + ' ' + identity);
}

void InstallJournal::folderMade(const HostPath &folder)
{
    append("F " + field(folder));
}

void InstallJournal::movedAside(const HostPath &aside, const HostPath &original)
{
    const QByteArray identity = identityOf(original);
    if (!identity.isEmpty())
        append("M " + field(aside) + ' ' + field(original) + ' ' + identity);
}

void InstallJournal::removalKept()
{
    // Flushed at once, so "kept" is on the disk before run() unlinks anything.
    append("K");
    beforePlacing();
}

void InstallJournal::beforePlacing()
{
    if (m_fd)
        ::fdatasync(m_fd.get());
}

void InstallJournal::ended()
{
    if (!m_fd)
        return;
    ::unlink(m_file.c_str());
    m_fd.reset();
}

namespace {

// The most of one journal that is read: 64 MiB.
constexpr qint64 largestJournal = 64 * 1024 * 1024;

// Calls found(journal, running) for each install's journal in the folder; one whose lock can be
// taken is kept locked while found() runs.
template <typename Found>
void forEachJournal(const HostPath &folder, Found found)
{
    KeptFolderNames names;
    for (const KeptFolderNames::Entry &entry : names.entriesOf(folder)) {
        if (entry.isFolder || !entry.name.startsWith("install-") || !entry.name.endsWith(".journal"))
            continue;
        const HostPath file = folder / entry.name;
        // O_NONBLOCK and O_NOFOLLOW keep the open from blocking or following a link. The
        // descriptor, and any lock taken, last until this iteration ends, after found() returns.
        const Descriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (fd)
            found(file, ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0);
    }
}

} // namespace

QStringList InstallJournal::rollBackUnfinished(const HostPath &folder)
{
    QStringList told;
    forEachJournal(folder, [&told](const HostPath &journal, bool running) {
        if (running)
            return;
        const FileRead read = journal.readRegularFile(largestJournal);
        if (read)
            rollBack(read.bytes, told);
        ::unlink(journal.c_str());
    });
    return told;
}

QSet<QByteArray> InstallJournal::runningTemporaries(const HostPath &folder)
{
    QSet<QByteArray> temporaries;
    forEachJournal(folder, [&temporaries](const HostPath &journal, bool running) {
        if (!running)
            return;
        for (const QByteArray &record : journal.readRegularFile(largestJournal).bytes.split('\n')) {
            const QList<QByteArray> fields = record.split(' ');
            // In an M record the second field is the hidden file, so files moved aside by a
            // running removal count as temporaries too.
            if (fields.size() == 5 && (fields[0] == "T" || fields[0] == "M"))
                temporaries.insert(pathOf(fields[1]).bytes());
        }
    });
    return temporaries;
}

bool InstallJournal::isTemporaryName(QByteArrayView name)
{
    const qsizetype marker = name.lastIndexOf(".tarnwick-");
    // Needs a leading dot, at least one byte of name before ".tarnwick-" and a non-empty suffix:
    // ".a.tarnwick-z" passes, ".tarnwick-1" does not.
    if (!name.startsWith('.') || marker < 2 || marker + 10 >= name.size())
        return false;
    const QByteArrayView suffix = name.sliced(marker + 10);
    return std::all_of(suffix.begin(), suffix.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

std::optional<Descriptor> InstallJournal::lockGameFolder(const HostPath &folder, const HostPath &gameFolder,
                                                         const std::function<bool()> &keepWaiting,
                                                         const std::function<void()> &waiting)
{
    if (!madeWithParents(folder))
        return Descriptor();
    // The lock file is named by a SHA-1 of the canonical path, so two spellings of one game folder
    // share a lock.
    const QByteArray name = QCryptographicHash::hash(gameFolder.canonical().bytes(), QCryptographicHash::Sha1).toHex();
    const HostPath file = folder / QByteArray("lock-" + name);
    Descriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return Descriptor();
    bool told = false;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        // EINTR retries; any other error gives an empty descriptor and the install goes on
        // unlocked.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Descriptor();
        if (!keepWaiting())
            return std::nullopt;
        if (!told && waiting)
            waiting();
        told = true;
        ::usleep(50 * 1000);
    }
    return fd;
}

HostPath InstallJournal::defaultFolder()
{
    return tarnwickDataFolder() / "journal";
}
