#pragma once

#include "platform/files/descriptor.h"
#include "platform/files/drivetable.h"
#include "platform/files/folderreader.h"
#include "platform/folderkey.h"
#include "platform/files/winpath.h"

#include <QByteArray>
#include <array>
#include <QString>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>

class FolderListing;
class FolderReadAhead;

// One entry of a folder listing, as the host names it, with what the listings ask of every
// name worked out once when the folder was read.
struct FolderEntry
{
    const FolderListing *listing;
    qsizetype index;
    QByteArrayView bytes;
    bool isFolder; // a link to a folder counts as a folder
    bool hasDot;
    bool isDotEntry; // "." or ".."

    // The name as the program writes it; made at the first asking and then shared.
    const QString &name() const;
};

// The entries of one folder in the file system's own order, "." and ".." included. The names
// are kept as the host's bytes in one buffer, so that reading a folder costs no allocation per
// entry; a name's text is made only for the names that are asked for.
class FolderListing
{
public:
    bool exists = false;
    FolderKey key;

    void clear();
    void add(QStringView name, bool isFolder);
    // A name as the file system gives it.
    void addHostName(const char *name, qsizetype length, bool isFolder)
    {
        if (m_used + length > qsizetype(m_bytes.size()))
            reserve(length, 1);
        std::memcpy(m_bytes.data() + m_used, name, size_t(length));
        const bool isDotEntry = name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'));
        m_slots.push_back({m_used, length, isFolder, std::memchr(name, '.', size_t(length)) != nullptr, isDotEntry});
        m_used += length;
    }
    // Room for that many more bytes of names and entries, so that adding them allocates nothing.
    void reserve(qsizetype bytes, qsizetype entries);

    qsizetype size() const { return qsizetype(m_slots.size()); }
    FolderEntry at(qsizetype index) const
    {
        const Slot &slot = m_slots[size_t(index)];
        return {this, index, QByteArrayView(m_bytes.data() + slot.start, slot.length), slot.isFolder, slot.hasDot,
                slot.isDotEntry};
    }
    const QString &name(qsizetype index) const;

    class Iterator
    {
    public:
        Iterator(const FolderListing &listing, qsizetype index) : m_listing(listing), m_index(index) {}
        FolderEntry operator*() const { return m_listing.at(m_index); }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_index != other.m_index; }

    private:
        const FolderListing &m_listing;
        qsizetype m_index;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

private:
    struct Slot
    {
        qsizetype start;
        qsizetype length;
        bool isFolder;
        bool hasDot;
        bool isDotEntry;
    };

    std::vector<char> m_bytes; // grows, never shrinks: only the first m_used bytes are names
    qsizetype m_used = 0;
    std::vector<Slot> m_slots;
    mutable std::vector<QString> m_names; // by index; null until asked for
};

inline const QString &FolderEntry::name() const
{
    return listing->name(index);
}

// Where folder listings come from: the host's file system, or a made-up tree in tests.
class FolderSource
{
public:
    virtual ~FolderSource() = default;
    // A folder that does not exist gives a listing with exists false. Throws PlatformError
    // for a missing or not-ready drive and for a folder that cannot be read.
    virtual const FolderListing &list(const WinPath &folder) = 0;

    // A walk through many folders, each listed after the folder above it, begins or ends; it
    // enters the subfolders whose names match the pattern.
    virtual void walkBegins(const QString &subfolders) { Q_UNUSED(subfolders); }
    virtual void walkEnds() {}
};

// Reads folders named by Windows paths. Each component matches its real name exactly if it
// can, else ignoring letter case. The last folder's listing is kept for a moment: the search
// lists every folder four times (its maps, its subfolders, and each once more to tell folders
// from files), and those listings then cost one read of the folder. Outside a walk, a folder
// is closed as soon as it is read; during one, the folders above the last one listed stay
// open until it ends.
class FileSystem : public FolderSource
{
public:
    // The clocks it reads: the kernel's tick clock, which also stamps folders' times, for the
    // kept listing's age, and a steady clock for how long a read took. Tests pass their own.
    struct Clocks
    {
        std::chrono::nanoseconds (*tick)();
        std::chrono::nanoseconds (*steady)();
    };
    static Clocks systemClocks();

    explicit FileSystem(DriveTable drives, Clocks clocks = systemClocks());
    ~FileSystem();
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

    const DriveTable &drives() const { return m_drives; }

    const FolderListing &list(const WinPath &folder) override;
    // While a walk lasts, the folders above the last one listed are kept open. When its reads
    // go to the disk, helper threads read the folders ahead of it until it ends.
    void walkBegins(const QString &subfolders) override;
    void walkEnds() override;
    bool readingAhead() const;

    // The host path of a folder, or nothing when it does not exist. Throws PlatformError for
    // a missing or not-ready drive.
    std::optional<QString> hostFolder(const WinPath &folder) const;

    // Tests put a failing read of a folder's entries in the place of getdents64.
    void setEntryReader(FolderReader::EntryRead read) { m_reader.setEntryRead(std::move(read)); }

private:
    struct Cache
    {
        WinPath folder;
        QByteArray requested;
        QByteArray resolved;
        bool valid = false;
        std::chrono::nanoseconds readAt; // on the kernel's tick clock
        struct timespec modified {};
        struct timespec changed {};
        FolderListing listing;
    };

    struct OpenFolder
    {
        qsizetype depth; // how many components of the walk's path lead to it
        Descriptor folder;
    };

    const FolderListing &listByPath(const WinPath &folder);
    const FolderListing &listWalking(const WinPath &folder);
    Descriptor openIgnoringCase(const WinPath &folder, int openError, QByteArray &opened);
    void keepOnly(qsizetype count);
    void stopWalking();
    QByteArray directHostPath(const WinPath &folder) const;
    std::optional<QByteArray> resolveIgnoringCase(const WinPath &folder) const;
    bool cacheServes(const WinPath &folder);
    bool cacheServes(const QByteArray &hostPath);
    bool cacheIsCurrent();
    void readInto(const Descriptor &fd, const WinPath &folder, const QByteArray &requested, const QByteArray &resolved);
    void noteWalkRead(std::chrono::nanoseconds took);
    void forgetCache();

    DriveTable m_drives;
    std::array<QByteArray, 26> m_encodedRoots;
    Cache m_cache;
    FolderListing m_missing;
    int m_walks = 0; // begun and not yet ended
    std::vector<OpenFolder> m_kept; // shallowest first, each above the next
    // How many a walk keeps: enough for any Windows path, within a share of the process's
    // descriptors; deeper folders are opened from the deepest kept.
    size_t m_keptLimit = 0;

    WinPath m_keptPath;             // the last folder listed in the walk, below all kept ones
    QByteArray m_relative;
    Clocks m_clocks;
    mutable FolderReader m_reader; // its buffer is kept from folder to folder
    struct Walk
    {
        QByteArray firstFolder; // as the host names it
        QString subfolders;     // the pattern of the subfolders it enters
        std::int64_t reads = 0;
        int slowReads = 0;
    };
    Walk m_walk;
    std::unique_ptr<FolderReadAhead> m_readAhead;
};
