#pragma once

#include "platform/files/descriptor.h"
#include "platform/files/logging.h"

#include <QByteArray>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>

// Opens a folder, relative to an open folder or (AT_FDCWD) to the working folder.
Descriptor openFolderAt(int parentFd, const char *path);

// Reads a folder's entries from its descriptor with getdents64, many to a call, into a buffer
// kept from folder to folder. Only folders and regular files, or links to either, are entries:
// a pipe or a device named like a map is neither, nor is a dangling link. The listings, the
// case-blind resolution of paths and the read-ahead all read folders through it.
class FolderReader
{
public:
    // How a folder's entries are read from its descriptor (getdents64); tests put a failing
    // read in its place.
    using EntryRead = std::function<ssize_t(int fd, void *buffer, size_t size)>;
    void setEntryRead(EntryRead read) { m_read = std::move(read); }

    // Calls batch(bytes) before each run of entries the kernel hands over, and
    // entry(name, length, isFolder) for each entry, "." and ".." included. Returns 0, or the
    // error that ended the read.
    template <typename Batch, typename Entry>
    int read(const Descriptor &folder, Batch batch, Entry entry)
    {
        for (;;) {
            const ssize_t got = m_read(folder.get(), m_buffer.data(), m_buffer.size());
            if (got == 0)
                return 0;
            if (got < 0)
                return errno;
            batch(qsizetype(got));
            for (ssize_t at = 0; at < got;) {
                const auto *record = reinterpret_cast<const struct dirent64 *>(m_buffer.data() + at);
                at += record->d_reclen;
                if (const auto isFolder = entryIsFolder(folder.get(), record->d_type, record->d_name))
                    entry(record->d_name, qsizetype(std::strlen(record->d_name)), *isFolder);
                else
                    qCDebug(filesLog) << "passed over, neither a file nor a folder:" << record->d_name;
            }
        }
    }

    // No entry takes fewer bytes of the kernel's record than this.
    static constexpr qsizetype smallestRecord = offsetof(struct dirent64, d_name) + 2;

private:
    static std::optional<bool> entryIsFolder(int folderFd, unsigned char type, const char *name);

    std::vector<char> m_buffer = std::vector<char>(64 * 1024);
    EntryRead m_read = [](int fd, void *buffer, size_t size) { return ::getdents64(fd, buffer, size); };
};
