#pragma once

#include "platform/files/hostnames.h"

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <memory>
#include <QString>
#include <optional>

// A path on the host as the host names it: bytes, which need not be text in any encoding,
// and whose names may hold characters that Windows forbids. Text is made only at the edges,
// through the host names' mapping, and turns back into exactly these bytes: a path is never
// decoded one way and encoded another, so it always names the same file.
struct FileRead;
class KeptFolderNames;

class HostPath
{
public:
    HostPath() = default;
    explicit HostPath(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // A path the program wrote as text (the mapping's text, or plain text).
    static HostPath fromText(QStringView text) { return HostPath(HostNames::toBytes(text)); }
    // The local file a "file:" address names ("file:///downloads/Caf%E9.zip"), its escapes
    // turned back into the bytes they stand for; nothing for another scheme or host.
    static std::optional<HostPath> fromFileAddress(QByteArrayView address);
    // The folder the process works in, as the system gives it; empty when it cannot tell.
    static HostPath currentFolder();

    const QByteArray &bytes() const { return m_bytes; }
    const char *c_str() const { return m_bytes.constData(); }
    // The program's text for it, which turns back into the same bytes.
    QString text() const { return HostNames::toText(m_bytes); }

    bool isEmpty() const { return m_bytes.isEmpty(); }
    bool isAbsolute() const { return m_bytes.startsWith('/'); }
    // A path below this one: a relative path of host bytes ("System/Unreal.exe").
    HostPath operator/(QByteArrayView relative) const;
    HostPath operator/(const char *relative) const { return *this / QByteArrayView(relative); }
    HostPath operator/(const QByteArray &relative) const { return *this / QByteArrayView(relative); }
    // The folder that holds the path's last entry, and that entry's name, as the system
    // resolves them: a ".." is never taken back as text.
    HostPath parent() const;
    QByteArray fileName() const;
    // Without "." components, repeated or final separators, and with ".." taken back where it
    // can be, as QDir::cleanPath does for text. Only for paths whose folders are known not to
    // be links (a prefix's own dosdevices); see resolved().
    HostPath cleaned() const;
    // The path as the system resolves it: "." and repeated separators dropped, and a ".."
    // resolved through the file system, so that after a link it leads to the parent of the
    // link's target. Where that cannot be resolved, the ".." stays.
    HostPath resolved() const;
    // The path with every link resolved, as realpath gives it; empty when it does not exist.
    HostPath canonical() const;

    // Its size and modification time (in nanoseconds), to tell whether it changed; the same
    // nothing-stamp when it does not exist.
    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = -1;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    Stamp stamp() const;

    bool isFolder() const;
    bool isFile() const;
    bool isExecutableFile() const;
    bool exists() const;
    // The same file or folder as the other path, whatever way each reaches it.
    bool sameFileAs(const HostPath &other) const;
    // The path below this one whose components match the relative path's ignoring letter case
    // (an exact match first, else the first by name); nothing when there is none. With
    // foldersOnly, every component must be a folder. A folder whose names must be searched is
    // listed through `kept` when given, so that many lookups list it once.
    std::optional<HostPath> findIgnoringCase(QByteArrayView relative, bool foldersOnly = false,
                                             KeptFolderNames *kept = nullptr) const;

    // The file's bytes, when it is a regular file of at most `cap` bytes, or why not. It opens
    // without blocking, so that a pipe in a file's place cannot hold the reader, and it counts
    // the bytes it reads, not the size the file tells: a file of /proc tells 0 and reads
    // without end. `bytesRead`, when given, learns how many it read.
    FileRead readRegularFile(qint64 cap, qint64 *bytesRead = nullptr) const;

    friend bool operator==(const HostPath &a, const HostPath &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const HostPath &a, const HostPath &b) { return !(a == b); }
    friend size_t qHash(const HostPath &path, size_t seed = 0) { return qHash(path.m_bytes, seed); }

private:
    QByteArray m_bytes;
};

// Folders' entries kept by path, so that many case-blind lookups in one folder list it once.
// For a task of a moment (a lookup, the installation finder): what it keeps is not read again.
class KeptFolderNames
{
public:
    struct Entry
    {
        QByteArray name;
        bool isFolder;
    };

    KeptFolderNames();
    ~KeptFolderNames();
    // The folder's entries but "." and "..", sorted by name; none when it cannot be read.
    const QList<Entry> &entriesOf(const HostPath &folder);
    // How many folders it has listed.
    int listings() const { return m_listings; }

private:
    QHash<HostPath, QList<Entry>> m_folders;
    std::unique_ptr<class FolderReader> m_reader; // its buffer only once a folder is listed
    int m_listings = 0;
};

// What reading a whole file gave: all its bytes, or why it gave none. A read that fails
// partway is a failure, never a shorter file.
struct FileRead
{
    enum class Failure { None, CannotOpen, NotRegular, TooLarge, ReadError };

    QByteArray bytes;
    Failure failure = Failure::None;
    int error = 0; // the system's error number, for CannotOpen and ReadError

    explicit operator bool() const { return failure == Failure::None; }
    // Why the file gave nothing, in words for a log; empty when it gave its bytes.
    QString why(qint64 cap) const;
};
