#include "platform/downloads/mapinstaller.h"

#include "platform/downloads/downloadreader.h"
#include "platform/downloads/gamefilekinds.h"
#include "platform/downloads/installjournal.h"
#include "platform/downloads/installrecord.h"
#include "platform/downloads/logging.h"
#include "platform/downloads/umodfile.h"
#include "platform/files/datafolder.h"
#include "platform/files/descriptor.h"
#include "platform/files/filehash.h"
#include "platform/files/filereplacement.h"
#include "platform/files/stopsignals.h"
#include "platform/games/casefolded.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString textOf(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}

QString nameOf(const HostPath &download)
{
    return HostNames::toText(download.fileName());
}

// A name as the game's Windows file system compares names: every letter's case folded, the
// accented ones too ("DM-É.unr" is "DM-é.unr").
QString foldedName(QByteArrayView name)
{
    return caseFolded(HostNames::toText(name.toByteArray()));
}

// Whether the two files hold the same bytes.
bool sameBytes(const HostPath &a, const HostPath &b)
{
    const Descriptor first(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const Descriptor second(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat one {}, other {};
    if (!first || !second || ::fstat(first.get(), &one) != 0 || ::fstat(second.get(), &other) != 0
        || !S_ISREG(one.st_mode) || !S_ISREG(other.st_mode) || one.st_size != other.st_size)
        return false;
    constexpr qint64 chunk = 1 << 20;
    QByteArray left(chunk, Qt::Uninitialized), right(chunk, Qt::Uninitialized);
    for (qint64 at = 0; at < one.st_size; at += chunk) {
        const ssize_t l = ::pread(first.get(), left.data(), chunk, off_t(at));
        const ssize_t r = ::pread(second.get(), right.data(), chunk, off_t(at));
        if (l <= 0 || l != r || std::memcmp(left.constData(), right.constData(), size_t(l)) != 0)
            return false;
    }
    return true;
}

// Whether the file's bytes are on the disk: a file renamed into place must never be found
// empty after a crash.
QString flushed(const HostPath &file)
{
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd && ::fdatasync(fd.get()) == 0 ? QString() : systemError(errno);
}

// Whether everything written to the file system that holds the folder is on the disk: one
// flush of the disk for a download's thousands of files, where a flush each would cost the
// disk's round trip thousands of times.
bool fileSystemFlushed(const HostPath &folder)
{
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::syncfs(fd.get()) == 0;
}

// A file this large starts going to the disk as soon as it is written, while the next unpacks;
// many small ones are cheaper flushed together at the end.
constexpr qint64 writtenBackAtOnce = 256 * 1024;

// One download unpacked into the installation: the files waiting under their temporary names,
// the folders made for them, and what each entry came to.
class Unpacking
{
public:
    Unpacking(const InstallPlaces &places, const HostPath &download, InstallWatch *watch)
        : m_places(places)
        , m_downloadName(nameOf(download))
        , m_watch(watch)
        , m_record(tarnwickDataFolder(), places.gameFolder())
        , m_journalFolder(InstallJournal::defaultFolder())
        , m_journal(m_journalFolder)
    {
        struct stat status {};
        m_size = ::stat(download.c_str(), &status) == 0 ? status.st_size : 0;
        m_budget = qMin(MapInstaller::largestUnpacked, MapInstaller::largestRatio * qMax<qint64>(m_size, 1));
    }
    ~Unpacking() { undo(); }

    InstallOutcome run(DownloadReader &reader)
    {
        DownloadReader::Entry entry;
        QString failure;
        while (!m_refused && !stopped() && reader.next(entry, failure)) {
            take(reader, entry);
            tell(QString(), reader.position());
        }
        if (!failure.isEmpty())
            refuse(m_downloadName, failure);
        if (stopped())
            refuse(m_downloadName, whyStopped());
        if (!m_refused && m_files == 0) {
            m_outcome.entries.append({InstallEntry::Kind::Empty, m_downloadName, {}, {}});
            m_outcome.complete = false;
        }
        if (!m_refused)
            putInPlace();
        if (m_refused) {
            undo();
            skip(m_downloadName, QStringLiteral("nothing of it was installed"));
            m_outcome.complete = false;
        }
        m_journal.ended();
        return m_outcome;
    }

private:
    struct Waiting
    {
        QString name;      // the entry's path in the download
        HostPath temporary;
        HostPath destination;
        QByteArray relative; // below the game folder
        qint64 size = 0;
        qsizetype hash = -1; // its ticket in m_hashes
    };

    void take(DownloadReader &reader, const DownloadReader::Entry &entry)
    {
        const std::optional<QByteArray> utf8 = utf8NameOf(entry.name);
        const QString shown = utf8 ? textOf(*utf8) : QString::fromLatin1(entry.name);
        if (!utf8)
            return refuse(shown, QStringLiteral("a name that is neither UTF-8 nor Windows-1252"));
        const EntryPath path = EntryPath::of(*utf8);
        if (!path.failure.isEmpty())
            return refuse(shown, path.failure);
        switch (entry.kind) {
        case DownloadReader::Kind::Folder:
            return;
        case DownloadReader::Kind::Link:
            return refuse(shown, QStringLiteral("a link"));
        case DownloadReader::Kind::HardLink:
            return refuse(shown, QStringLiteral("a hard link"));
        case DownloadReader::Kind::Device:
            return refuse(shown, QStringLiteral("a device or pipe, not a file"));
        case DownloadReader::Kind::File:
            break;
        }
        if (path.name.isEmpty())
            return;
        ++m_files;
        if (entry.size > m_budget - m_unpacked)
            return refuse(shown, tooLarge());
        if (reader.format() == DownloadReader::Format::ModInstaller && isInstallersOwn(path))
            return skip(shown, QStringLiteral("the installer's own description"));
        if (isPlayersSettings(path.name))
            return skip(shown, QStringLiteral("the game's own settings are the player's, and are never installed"));
        const InstallPlaces::Place place = m_places.placeOf(path, reader.format() == DownloadReader::Format::ModInstaller);
        if (!place.failure.isEmpty())
            return place.isGameFile ? refuse(shown, place.failure) : skip(shown, place.failure);
        if (const QString why = shadowing(path, place); !why.isEmpty()) {
            m_outcome.complete = false;
            return skip(shown, why);
        }
        tell(shown, reader.position());
        unpack(reader, shown, path.name, place);
    }

    // The game finds a package by its name alone, in the order of its search paths: a file of
    // the download named as a package the game has, or as one of the download's own, would
    // take that package's place for every map that needs it, or lose its own. It is left out;
    // a file of that name in its own place is no other package.
    QString shadowing(const EntryPath &path, const InstallPlaces::Place &place)
    {
        if (!place.isGameFile || !GameFileKinds::packages.contains(path.extension()))
            return {};
        const QByteArray package = path.name.first(path.name.lastIndexOf('.'));
        const QByteArray relative = place.relative + '/' + path.name;
        const QString key = foldedName(package);
        if (const QByteArray *earlier = m_packages.contains(key) ? &m_packages[key] : nullptr) {
            if (foldedName(*earlier) != foldedName(relative))
                return QStringLiteral("the download holds another package %1 (%2)").arg(textOf(package), textOf(*earlier));
            return {};
        }
        m_packages.insert(key, relative);
        const auto found = m_places.packageNamed(package);
        if (!found || (found->first.parent() == place.folder && foldedName(found->first.fileName()) == foldedName(path.name)))
            return {};
        return QStringLiteral("the game already has a package %1 (%2)").arg(textOf(package), textOf(found->second));
    }

    static bool isInstallersOwn(const EntryPath &path)
    {
        const QByteArray name = path.name.toLower();
        return path.folders.size() == 1 && path.folders.first().compare("System", Qt::CaseInsensitive) == 0
            && (name == "manifest.ini" || name == "manifest.int");
    }

    // The files the game keeps its settings in, and the defaults it makes them from: one in a
    // download is its author's, and must not become the player's where the player has none yet.
    static bool isPlayersSettings(const QByteArray &name)
    {
        static const QList<QByteArray> names{"unreal.ini", "user.ini", "default.ini", "defuser.ini",
                                             "unreallinux.ini", "userlinux.ini", "defaultlinux.ini", "defuserlinux.ini"};
        return names.contains(name.toLower());
    }

    QString tooLarge() const
    {
        return m_budget == MapInstaller::largestUnpacked
            ? QStringLiteral("the download would unpack to more than 4 GB")
            : QStringLiteral("the download would unpack to more than %1 times its own size").arg(MapInstaller::largestRatio);
    }

    void unpack(DownloadReader &reader, const QString &shown, const QByteArray &name, const InstallPlaces::Place &place)
    {
        // A readme that cannot be written is left out alone, as one that clashes is.
        const auto fail = [&](const QString &why) { return place.isGameFile ? refuse(shown, why) : skip(shown, why); };
        if (!makeFolder(place.folder))
            return fail(QStringLiteral("the folder %1 cannot be made: %2").arg(textOf(place.relative), systemError(errno)));
        Waiting waiting{shown, {}, place.folder / name, place.relative + '/' + name, 0, -1};
        Descriptor fd = createTemporary(place.folder, name, waiting.temporary);
        if (!fd)
            return fail(QStringLiteral("it cannot be written in %1: %2").arg(textOf(place.relative), systemError(errno)));
        m_temporaries.insert(waiting.temporary);
        m_journal.temporaryMade(waiting.temporary, waiting.destination);
        QString failure;
        const qint64 written = reader.copyTo(fd.get(), m_budget - m_unpacked, failure);
        if (written < 0)
            return refuse(shown, written == DownloadReader::pastLimit ? tooLarge() : failure);
        m_unpacked += written;
        // The disk starts writing the file while the next one unpacks; putInPlace() waits for it.
        if (written >= writtenBackAtOnce)
            ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        // Read back while it is still in memory, for the record that lets it be removed again.
        waiting.size = written;
        waiting.hash = m_hashes.add(fd.get(), written);
        keepOrDrop(waiting, place.isGameFile);
    }

    // A file of that name there already, or earlier in the download, is not replaced.
    void keepOrDrop(const Waiting &waiting, bool isGameFile)
    {
        const QString key = foldedName(waiting.destination.bytes());
        const auto earlier = m_byDestination.constFind(key);
        std::optional<HostPath> existing;
        if (earlier != m_byDestination.cend())
            existing = m_waiting[*earlier].temporary;
        else
            existing = existingFile(waiting.destination);
        if (!existing) {
            m_byDestination.insert(key, m_waiting.size());
            m_waiting.append(waiting);
            return;
        }
        const bool same = sameBytes(waiting.temporary, *existing);
        const bool twice = earlier != m_byDestination.cend();
        drop(waiting.temporary);
        if (same && !twice)
            m_found.append({{existing->canonical(), waiting.relative, waiting.size, {}, false}, waiting.hash});
        if (same)
            return skip(waiting.name, twice ? QStringLiteral("in the download twice") : QStringLiteral("already installed"));
        const QString why = twice
            ? QStringLiteral("another file of that name is in the download")
            : QStringLiteral("%1 is there already with other bytes, and is not replaced").arg(textOf(waiting.relative));
        if (isGameFile)
            m_conflicts.append({InstallEntry::Kind::Skipped, waiting.name, {}, why});
        else
            skip(waiting.name, why);
    }

    // The file of that name in its folder, letter case ignored. Each folder is listed once an
    // install, when the download's first file for it has been written.
    std::optional<HostPath> existingFile(const HostPath &destination)
    {
        const HostPath folder = destination.parent();
        auto names = m_folderNames.find(folder);
        if (names == m_folderNames.end()) {
            names = m_folderNames.insert(folder, {});
            m_runningTemporaries.reset(); // another install may have begun since
            KeptFolderNames listing;
            for (const KeptFolderNames::Entry &entry : listing.entriesOf(folder)) {
                if (!entry.isFolder && InstallJournal::isTemporaryName(entry.name))
                    sweepIfLeftOver(folder / entry.name);
                else
                    names->insert(foldedName(entry.name), entry.name);
            }
        }
        const auto name = names->constFind(foldedName(destination.fileName()));
        return name == names->cend() ? std::nullopt : std::optional<HostPath>(folder / *name);
    }

    // A temporary file of an install that no longer runs (one cut short before it kept a
    // journal) is removed as the folder is first looked at.
    void sweepIfLeftOver(const HostPath &file)
    {
        if (!m_runningTemporaries)
            m_runningTemporaries = InstallJournal::runningTemporaries(m_journalFolder);
        struct stat status;
        if (m_temporaries.contains(file) || m_runningTemporaries->contains(file.bytes()) || ::lstat(file.c_str(), &status) != 0
            || !S_ISREG(status.st_mode))
            return;
        if (::unlink(file.c_str()) == 0)
            qCInfo(downloadsLog).noquote() << "removed" << file.text() << "left by an install that no longer runs";
    }

    bool makeFolder(const HostPath &folder)
    {
        if (m_knownFolders.contains(folder))
            return true;
        if (!folder.isFolder()) {
            if (::mkdir(folder.c_str(), 0777) != 0)
                return false;
            m_madeFolders.append(folder);
            m_journal.folderMade(folder);
        }
        m_knownFolders.insert(folder);
        return true;
    }

    static Descriptor createTemporary(const HostPath &folder, const QByteArray &name, HostPath &temporary)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate(), 36);
            temporary = folder / QByteArray('.' + name.left(64) + ".tarnwick-" + suffix);
            Descriptor fd(::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (fd || errno != EEXIST)
                return fd;
        }
        return Descriptor();
    }

    void putInPlace()
    {
        if (!m_conflicts.isEmpty()) {
            m_outcome.entries.append(m_conflicts);
            m_refused = true;
            return;
        }
        if (!hashed() || !flushEveryFile().isEmpty())
            return;
        m_journal.beforePlacing();
        QList<HostPath> placed;
        for (const Waiting &waiting : std::as_const(m_waiting)) {
            const bool stopping = stopped();
            if (stopping || !renameWithoutReplacing(waiting.temporary, waiting.destination)) {
                const int error = errno;
                for (const HostPath &destination : std::as_const(placed))
                    ::unlink(destination.c_str());
                return refuse(stopping ? m_downloadName : waiting.name,
                              stopping ? whyStopped() : QStringLiteral("it could not be put in place: %1").arg(systemError(error)));
            }
            placed.append(waiting.destination);
            m_temporaries.remove(waiting.temporary);
        }
        QList<HostPath> folders;
        for (const Waiting &waiting : std::as_const(m_waiting)) {
            if (!folders.contains(waiting.destination.parent()))
                folders.append(waiting.destination.parent());
            m_outcome.entries.append({InstallEntry::Kind::Installed, waiting.name, waiting.relative, {}});
        }
        for (const HostPath &folder : std::as_const(folders))
            flushFolder(folder);
        record();
        m_madeFolders.clear();
    }

    // Whether every file the record will hold has its hash; a file that could not be read back
    // refuses the download.
    bool hashed()
    {
        const QList<std::optional<QByteArray>> &hashes = m_hashes.results();
        for (const Waiting &waiting : std::as_const(m_waiting)) {
            if (!hashes.value(waiting.hash)) {
                refuse(waiting.name, QStringLiteral("it cannot be read back"));
                return false;
            }
        }
        return true;
    }

    // What was placed, and what the download holds that was there already, so that the download
    // can be removed again.
    void record()
    {
        const QList<std::optional<QByteArray>> &hashes = m_hashes.results();
        RecordedDownload download{m_downloadName, QDateTime::currentDateTimeUtc(), {}, m_madeFolders};
        for (const Waiting &waiting : std::as_const(m_waiting))
            download.files.append({waiting.destination, waiting.relative, waiting.size, *hashes.value(waiting.hash), true});
        for (auto [file, hash] : std::as_const(m_found)) {
            if (hashes.value(hash)) {
                file.sha256 = *hashes.value(hash);
                download.files.append(file);
            }
        }
        if (download.placedCount() == 0)
            return;
        if (const QString why = m_record.add(download); !why.isEmpty())
            m_outcome.entries.append({InstallEntry::Kind::Unrecorded, m_downloadName, {}, why});
    }

    // Every waiting file's bytes on the disk before any is renamed into place: the file
    // systems that hold them flushed once each, else each file on its own. Returns why one
    // could not be, refusing the download, or empty text.
    QString flushEveryFile()
    {
        QSet<HostPath> folders;
        for (const Waiting &waiting : std::as_const(m_waiting))
            folders.insert(waiting.destination.parent());
        const bool allFlushed = std::all_of(folders.cbegin(), folders.cend(), fileSystemFlushed);
        for (const Waiting &waiting : std::as_const(m_waiting)) {
            if (allFlushed)
                break;
            if (QString why = flushed(waiting.temporary); !why.isEmpty()) {
                refuse(waiting.name, why);
                return why;
            }
        }
        return {};
    }

    // Asked to end, or the player cancelled: all is taken back.
    bool stopped() const { return StopSignals::noted() || (m_watch && m_watch->cancelled); }
    static QString whyStopped()
    {
        return StopSignals::noted() ? QStringLiteral("the program was asked to end") : QStringLiteral("the install was cancelled");
    }

    void tell(const QString &file, qint64 read) const
    {
        if (m_watch && m_watch->progress)
            m_watch->progress(m_downloadName, file, read, m_size);
    }

    void skip(const QString &name, const QString &why)
    {
        m_outcome.entries.append({InstallEntry::Kind::Skipped, name, {}, why});
    }

    void refuse(const QString &name, const QString &why)
    {
        skip(name, why);
        m_refused = true;
    }

    void drop(const HostPath &temporary)
    {
        ::unlink(temporary.c_str());
        m_temporaries.remove(temporary);
    }

    // Takes back what is not in place: the temporary files, then the folders made for them.
    void undo()
    {
        for (const HostPath &temporary : std::as_const(m_temporaries))
            ::unlink(temporary.c_str());
        m_temporaries.clear();
        for (auto folder = m_madeFolders.crbegin(); folder != m_madeFolders.crend(); ++folder)
            ::rmdir(folder->c_str());
        m_madeFolders.clear();
    }

    const InstallPlaces &m_places;
    QString m_downloadName;
    InstallWatch *m_watch;
    qint64 m_size = 0; // of the download
    qint64 m_budget = 0;
    qint64 m_unpacked = 0;
    int m_files = 0; // the download's files, each taken or not
    bool m_refused = false;
    QList<Waiting> m_waiting;
    QHash<QString, qsizetype> m_byDestination;          // by destination, folded
    QHash<HostPath, QHash<QString, QByteArray>> m_folderNames; // each folder's names, by their folded form
    QHash<QString, QByteArray> m_packages;             // the download's packages by folded name: where each goes
    QSet<HostPath> m_temporaries; // thousands, each taken out as it is placed
    QList<HostPath> m_madeFolders;
    QSet<HostPath> m_knownFolders; // folders there, or made
    QList<InstallEntry> m_conflicts;
    QList<std::pair<RecordedFile, qsizetype>> m_found; // the download's files there already with the same bytes, and their hashes' tickets
    BackgroundHashes m_hashes;
    InstallOutcome m_outcome;
    InstallRecord m_record;
    HostPath m_journalFolder;
    std::optional<QSet<QByteArray>> m_runningTemporaries; // read when a leftover is first met
    InstallJournal m_journal; // ends after undo(): what it lists is gone by then
};

// A download of which nothing was read.
InstallOutcome skipped(const HostPath &download, const QString &why)
{
    return {{{InstallEntry::Kind::Skipped, nameOf(download), {}, why}}, false};
}

} // namespace

QString InstallEntry::line() const
{
    switch (kind) {
    case Kind::Installed:
        return QStringLiteral("installed ") + textOf(destination);
    case Kind::Skipped:
        return QStringLiteral("skipped %1: %2").arg(entry, reason);
    case Kind::Empty:
        return QStringLiteral("nothing to install in %1").arg(entry);
    case Kind::Unrecorded:
        return QStringLiteral("not recorded, so it cannot be removed again: %1").arg(reason);
    }
    return {};
}

QStringList InstallOutcome::lines() const
{
    QStringList lines;
    for (const InstallEntry &entry : entries)
        lines << entry.line();
    return lines;
}

InstallOutcome MapInstaller::install(const HostPath &download, InstallWatch *watch)
{
    QString failure;
    const std::unique_ptr<DownloadReader> reader = DownloadReader::open(download, failure);
    if (!reader)
        return skipped(download, failure);
    // Declared first, it ends last: a stop asked for ends the process once all is taken back.
    const StopSignals stopping;
    return Unpacking(m_places, download, watch).run(*reader);
}

std::optional<Descriptor> takeGameFolder(const HostPath &gameFolder, InstallWatch *watch)
{
    const HostPath journals = InstallJournal::defaultFolder();
    for (const QString &line : InstallJournal::rollBackUnfinished(journals))
        qCInfo(downloadsLog).noquote() << line;
    QElapsedTimer waited;
    waited.start();
    const auto keepWaiting = [watch, &waited] {
        const qint64 patience = watch ? qint64(watch->patience.count()) : -1;
        return !(watch && watch->cancelled) && (patience < 0 || !waited.hasExpired(patience));
    };
    return InstallJournal::lockGameFolder(journals, gameFolder, keepWaiting, watch ? watch->waiting : std::function<void()>());
}

QString whyNotTaken(const InstallWatch *watch)
{
    return watch && watch->cancelled
        ? QStringLiteral("the install was cancelled")
        : QStringLiteral("another install into this game folder did not end within %1 s").arg(watch ? watch->patience.count() / 1000 : 0);
}

InstallOutcome installDownloads(const Installation *game, const QList<HostPath> &downloads, InstallWatch *watch)
{
    QString failure = QStringLiteral("no installation of the game was found");
    std::optional<InstallPlaces> places = game ? InstallPlaces::of(*game, failure) : std::nullopt;
    const std::optional<Descriptor> lock = places ? takeGameFolder(places->gameFolder(), watch) : std::optional<Descriptor>(Descriptor());
    if (!lock) {
        places.reset();
        failure = whyNotTaken(watch);
    }
    InstallOutcome outcome;
    for (const HostPath &download : downloads) {
        const InstallOutcome one = places ? MapInstaller(*places).install(download, watch) : skipped(download, failure);
        outcome.entries.append(one.entries);
        outcome.complete = outcome.complete && one.complete;
    }
    return outcome;
}
