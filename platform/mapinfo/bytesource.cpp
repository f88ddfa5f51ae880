/*
 * Supplies bytes by offset and length from either a memory buffer or an open file. Both serve only
 * whole, in-range requests and return false otherwise. FileBytes opens its file once in the
 * constructor, keeps the descriptor until destruction and records every accepted range so
 * bytesRead can total them; after a failed open it keeps an errno code and every read fails.
 */
#include "platform/mapinfo/bytesource.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MemoryBytes::read(qint64 offset, char *out, qint64 length)
{
    // Comparing length with size minus offset avoids overflow: size 10, offset 8 allows length 2
    // but not 3.
    if (offset < 0 || length < 0 || offset > m_bytes.size() || length > m_bytes.size() - offset)
        return false;
    std::memcpy(out, m_bytes.constData() + offset, size_t(length));
    return true;
}

FileBytes::FileBytes(const QByteArray &hostPath)
{
    // Non-blocking, so that a pipe named like a map cannot hold the reader; only a regular
    // file is read.
    m_fd = ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_openError = errno;
        return;
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A failed fstat leaves status zeroed, so it is reported as EINVAL.
        m_openError = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = status.st_size;
    m_ranges.reserve(16); // a map takes about ten
}

FileBytes::~FileBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileBytes::read(qint64 offset, char *out, qint64 length)
{
    if (m_fd < 0 || offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
        return false;
    m_ranges.emplace_back(offset, length);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, out + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file shrank
        done += got;
    }
    return true;
}

qint64 FileBytes::bytesRead() const
{
    qint64 total = 0;
    for (const Range &range : m_ranges)
        total += range.second;
    return total;
}
