/*
 * Removes one recorded download's files from a game folder as a unit. removeDownload takes the
 * game folder's lock, reads the install record and picks the newest download of the given name.
 * Removal then sorts each of that download's files into a removed, changed, shared or gone entry,
 * renames the going files to hidden names beside them (journalling each first), and rewrites the
 * record without the download. Only once the record is written is the removal marked kept in the
 * journal and the hidden files unlinked; a failure before that renames them back. RemovalEntry and
 * RemovalOutcome turn the entries into the lines shown to the player.
 */
#include "platform/downloads/downloadremoval.h"

#include "platform/downloads/installjournal.h"
#include "platform/downloads/installrecord.h"
#include "platform/files/datafolder.h"
#include "platform/files/filehash.h"
#include "platform/files/filereplacement.h"
#include "platform/files/stopsignals.h"
#include "platform/games/installations.h"

#include <QHash>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString textOf(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}

RemovalOutcome refused(const QString &why)
{
    // A single Refused entry with an empty file and removed false, so line() prints the reason
    // alone.
    return {{{RemovalEntry::Kind::Refused, {}, why}}, false};
}

// Whether the file is still the one the install placed.
bool unchanged(const RecordedFile &file)
{
    struct stat status;
    // lstat rather than stat, so a link now standing at the path counts as changed. The size is
    // compared first, so a file of another size is told apart without hashing it.
    if (::lstat(file.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != file.size)
        return false;
    return sha256OfFile(file.path) == file.sha256;
}

// The index of the newest recorded download of that name.
qsizetype newestNamed(const QList<RecordedDownload> &downloads, const QString &name)
{
    // Scans from the end, so of several entries of one name the later in the list wins: names [a,
    // b, a] and "a" give 2.
    for (qsizetype at = downloads.size() - 1; at >= 0; --at) {
        if (downloads[at].name == name)
            return at;
    }
    return -1;
}

// Each file the other recorded downloads hold, by its path, with the download's name: the one
// that keeps it when this one goes. The first to hold it answers.
struct Holder
{
    RecordedFile *file;
    QString download;
};
// The Holder pointers point into the elements of `others`, so that list must not be resized while
// the hash is in use; plan() writes through them to the downloads the record is rewritten with.
QHash<HostPath, Holder> holdersIn(QList<RecordedDownload> &others)
{
    QHash<HostPath, Holder> holders;
    for (RecordedDownload &other : others) {
        for (RecordedFile &file : other.files) {
            // A path held by several downloads goes to the earliest in the list.
            if (!holders.contains(file.path))
                holders.insert(file.path, {&file, other.name});
        }
    }
    return holders;
}

// The files moved aside, put back or removed together.
class Removal
{
public:
    // takeAt leaves in `downloads` exactly the downloads the record keeps; index must be a valid
    // position in it.
    Removal(const InstallRecord &record, QList<RecordedDownload> downloads, qsizetype index)
        : m_record(record)
        , m_download(downloads.takeAt(index))
        , m_others(std::move(downloads))
        , m_journal(InstallJournal::defaultFolder())
    {
    }

    RemovalOutcome run()
    {
        plan();
        // Declared before the moves, it ends after them: a stop asked for meanwhile ends the
        // process once all is put back.
        const StopSignals stopping;
        // On a failure partway, only the files already renamed (m_moved) are renamed back.
        if (const QString why = moveAside(); !why.isEmpty()) {
            putBack();
            return refused(why);
        }
        // The record is written before the journal says kept: until removalKept() is journalled, a
        // run cut short has its moved files put back by the next rollback.
        if (const QString why = m_record.write(m_others); !why.isEmpty()) {
            putBack();
            return refused(QStringLiteral("the record cannot be written: %1").arg(why));
        }
        // The K record is flushed before any hidden file is unlinked, so from here the moves are
        // final.
        m_journal.removalKept();
        for (const Moved &moved : std::as_const(m_moved))
            ::unlink(moved.aside.c_str());
        // Folders go in reverse of their recorded order; rmdir only removes an empty folder, so
        // one still holding a changed or shared file stays.
        for (auto folder = m_download.folders.crbegin(); folder != m_download.folders.crend(); ++folder)
            ::rmdir(folder->c_str());
        // Everything is done, so the journal file is deleted and nothing is left to roll back.
        m_journal.ended();
        return {m_entries, true};
    }

private:
    struct Moved
    {
        HostPath aside;
        HostPath original;
    };

    // Which of the download's files go; a file another download holds passes to it.
    void plan()
    {
        const QHash<HostPath, Holder> holders = holdersIn(m_others);
        for (const RecordedFile &file : std::as_const(m_download.files)) {
            const QString shown = textOf(file.relative);
            if (const auto held = holders.constFind(file.path); held != holders.cend()) {
                // A shared file stays, and its holder inherits `placed`, so the rewritten record
                // still shows that an install put it there.
                held->file->placed = held->file->placed || file.placed;
                // A shared file this download never placed gets no entry at all.
                if (file.placed)
                    m_entries.append({RemovalEntry::Kind::Shared, shown, held->download});
            } else if (!file.placed) {
                continue;
            } else if (!file.path.exists()) {
                m_entries.append({RemovalEntry::Kind::Gone, shown, {}});
            } else if (!unchanged(file)) {
                m_entries.append({RemovalEntry::Kind::Changed, shown, {}});
            } else {
                m_going.append(file);
                m_entries.append({RemovalEntry::Kind::Removed, shown, {}});
            }
        }
    }

    // Each going file is renamed to a hidden name beside it, journalled first: until the
    // record is written, each can be put back.
    QString moveAside()
    {
        for (const RecordedFile &file : std::as_const(m_going)) {
            const HostPath aside = asideOf(file.path);
            // The record is written and flushed before the rename, so a process killed just after
            // the rename still finds the file in the journal.
            m_journal.movedAside(aside, file.path);
            m_journal.beforePlacing();
            // A stop ends the loop before the next rename; run() then puts back the files moved so
            // far.
            if (StopSignals::noted())
                return QStringLiteral("the program was asked to end");
            if (!renameWithoutReplacing(file.path, aside))
                return QStringLiteral("%1 could not be removed: %2").arg(textOf(file.relative), QString::fromLocal8Bit(std::strerror(errno)));
            // Appended only after a successful rename, so putBack() never renames a file that was
            // not moved.
            m_moved.append({aside, file.path});
        }
        return {};
    }

    void putBack()
    {
        // Renamed back newest first, the reverse of the moves.
        for (auto moved = m_moved.crbegin(); moved != m_moved.crend(); ++moved)
            renameWithoutReplacing(moved->aside, moved->original);
        m_moved.clear();
        m_journal.ended();
    }

    static HostPath asideOf(const HostPath &file)
    {
        // Base 36 of a random 32-bit number, in digits and lower-case letters (35 gives "z"), the
        // suffix InstallJournal::isTemporaryName accepts.
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // The original name is cut to 64 bytes: "mod.u" becomes ".mod.u.tarnwick-" plus the
        // suffix, in the same folder.
        return file.parent() / QByteArray('.' + file.fileName().left(64) + ".tarnwick-" + suffix);
    }

    // A reference: the InstallRecord must outlive the Removal, as it does on removeDownload's
    // stack.
    const InstallRecord &m_record;
    RecordedDownload m_download;
    QList<RecordedDownload> m_others;
    QList<RecordedFile> m_going;
    QList<Moved> m_moved;
    QList<RemovalEntry> m_entries;
    InstallJournal m_journal;
};

} // namespace

QString RemovalEntry::line() const
{
    switch (kind) {
    case Kind::Removed:
        return QStringLiteral("removed ") + file;
    case Kind::Changed:
        return QStringLiteral("kept %1: it changed since it was installed").arg(file);
    case Kind::Shared:
        return QStringLiteral("kept %1: %2 holds it too").arg(file, reason);
    case Kind::Gone:
        return QStringLiteral("%1 was gone already").arg(file);
    case Kind::Refused:
        return reason;
    }
    // Reached only by a kind value outside the enum.
    return {};
}

QStringList RemovalOutcome::lines() const
{
    QStringList lines;
    for (const RemovalEntry &entry : entries)
        lines << entry.line();
    return lines;
}

RemovalOutcome removeDownload(const Installation *game, const QString &name, InstallWatch *watch)
{
    if (!game)
        return refused(QStringLiteral("no installation of the game was found"));
    // The lock lives until removeDownload returns, so it covers the record read, the moves and the
    // record write.
    const std::optional<Descriptor> lock = takeGameFolder(game->gameFolder, watch);
    if (!lock)
        return refused(whyNotTaken(watch));
    const InstallRecord record(tarnwickDataFolder(), game->gameFolder);
    QList<RecordedDownload> downloads = record.downloads();
    const qsizetype index = newestNamed(downloads, name);
    if (index < 0)
        return refused(QStringLiteral("no download named %1 is recorded for this installation").arg(name));
    return Removal(record, std::move(downloads), index).run();
}
