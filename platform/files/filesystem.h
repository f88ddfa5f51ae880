#pragma once

#include "platform/files/descriptor.h"
#include "platform/files/drivetable.h"
#include "platform/files/folderlisting.h"
#include "platform/files/folderreader.h"
#include "platform/files/hostpath.h"
#include "platform/files/keptlisting.h"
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

class FolderReadAhead;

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
    std::optional<HostPath> hostFolder(const WinPath &folder) const;

    // Tests put a failing read of a folder's entries in the place of getdents64.
    void setEntryReader(FolderReader::EntryRead read) { m_reader.setEntryRead(std::move(read)); }

private:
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
    std::optional<struct stat> statusOfLastFolder() const;
    void readInto(const Descriptor &fd, const WinPath &folder, const QByteArray &requested, const QByteArray &resolved);
    void noteWalkRead(std::chrono::nanoseconds took);

    DriveTable m_drives;
    Clocks m_clocks;
    std::array<QByteArray, 26> m_encodedRoots;
    KeptListing m_lastListing;
    FolderListing m_missing;
    int m_walks = 0; // begun and not yet ended
    std::vector<OpenFolder> m_kept; // shallowest first, each above the next
    // How many a walk keeps: enough for any Windows path, within a share of the process's
    // descriptors; deeper folders are opened from the deepest kept.
    size_t m_keptLimit = 0;
    WinPath m_keptPath;             // the last folder listed in the walk, below all kept ones
    QByteArray m_relative;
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
