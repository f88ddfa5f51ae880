#pragma once

#include "platform/drivetable.h"
#include "platform/folderkey.h"
#include "platform/winpath.h"

#include <QByteArray>
#include <array>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include <dirent.h>

struct FolderEntry
{
    QStringView name;
    bool isFolder = false; // a link to a folder counts as a folder
};

// The entries of one folder in the file system's own order, "." and ".." included. The names
// share one text, so that reading a folder costs no allocation per entry.
class FolderListing
{
public:
    bool exists = false;
    FolderKey key;

    void clear();
    void add(QStringView name, bool isFolder);
    // A name as the file system gives it, in UTF-8.
    void addEncoded(const char *name, qsizetype length, bool isFolder);

    qsizetype size() const { return qsizetype(m_slots.size()); }
    FolderEntry at(qsizetype index) const
    {
        const Slot &slot = m_slots[size_t(index)];
        return {QStringView(m_names.constData() + slot.start, slot.length), slot.isFolder};
    }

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
    };

    QString m_names;
    std::vector<Slot> m_slots;
};

// Where folder listings come from: the host's file system, or a made-up tree in tests.
class FolderSource
{
public:
    virtual ~FolderSource() = default;
    // A folder that does not exist gives a listing with exists false. Throws PlatformError
    // for a missing or not-ready drive and for a folder that cannot be read.
    virtual const FolderListing &list(const WinPath &folder) = 0;
};

// Reads folders named by Windows paths. Each component matches its real name exactly if it
// can, else ignoring letter case. The last folder's listing is kept for a moment (the folder
// itself is closed once read): the search lists every folder three times, and those listings
// then cost one read of the folder.
class FileSystem : public FolderSource
{
public:
    explicit FileSystem(DriveTable drives);
    ~FileSystem();
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

    const DriveTable &drives() const { return m_drives; }

    const FolderListing &list(const WinPath &folder) override;

    // The host path of a folder, or nothing when it does not exist. Throws PlatformError for
    // a missing or not-ready drive.
    std::optional<QString> hostFolder(const WinPath &folder) const;

private:
    struct Cache
    {
        WinPath folder;
        QByteArray requested;
        QByteArray resolved;
        bool valid = false;
        std::chrono::steady_clock::time_point readAt;
        struct timespec modified {};
        struct timespec changed {};
        FolderListing listing;
    };

    QByteArray directHostPath(const WinPath &folder) const;
    std::optional<QByteArray> resolveIgnoringCase(const WinPath &folder) const;
    bool cacheServes(const WinPath &folder);
    bool cacheServes(const QByteArray &hostPath);
    bool cacheIsCurrent();
    static std::optional<bool> entryIsFolder(int folderFd, const dirent &entry);
    void readInto(DIR *dir, const WinPath &folder, const QByteArray &requested, const QByteArray &resolved);
    void forgetCache();

    DriveTable m_drives;
    std::array<QByteArray, 26> m_encodedRoots;
    Cache m_cache;
    FolderListing m_missing;
};
