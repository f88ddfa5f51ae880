/*
 * Hashes open files with OpenSSL's SHA-256 and hands large files to one worker thread while the
 * caller goes on. add() gives each file a ticket, its index in m_results; a small file, or any
 * file when no thread runs or the descriptor cannot be duplicated, is hashed at once on the
 * caller's thread. One mutex and condition variable guard the queue, results, pending count and
 * closing flag, and wake both sides.
 */
#include "platform/files/filehash.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <system_error>
#include <unistd.h>

struct FileHasher::Context
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

FileHasher::FileHasher()
    : m_context(std::make_unique<Context>())
{
}

FileHasher::~FileHasher() = default;

std::optional<QByteArray> FileHasher::sha256Of(int fd)
{
    EVP_MD_CTX *context = m_context->digest.get();
    // Initialising again on each call lets one hasher take file after file; a context that could
    // not be made gives nothing.
    if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    if (m_buffer.isEmpty())
        m_buffer.resize(1 << 20);
    // pread reads at its own offset, so the descriptor's position is neither used nor moved; EINTR
    // retries the same offset.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, m_buffer.data(), size_t(m_buffer.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        EVP_DigestUpdate(context, m_buffer.constData(), size_t(got));
        at += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

std::optional<QByteArray> sha256OfFile(const HostPath &file)
{
    // O_NOFOLLOW makes a link at the path fail, so it gives nothing.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    return fd ? FileHasher().sha256Of(fd.get()) : std::nullopt;
}

BackgroundHashes::~BackgroundHashes()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        // Queued files are dropped unhashed, so the thread returns at its next wake.
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundHashes::start()
{
    // Set before trying, so a thread that cannot start is not tried again for each file.
    m_started = true;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
    }
}

namespace {

// Files waiting beyond this hold the caller back: each holds a descriptor open.
constexpr qsizetype mostWaiting = 64;
// Below this a file is hashed in less time than a hand-over to the thread takes.
constexpr qint64 smallFile = 256 * 1024;

} // namespace

qsizetype BackgroundHashes::add(int fd, qint64 size)
{
    if (!m_started && size >= smallFile)
        start();
    std::unique_lock lock(m_mutex);
    // m_pending counts files queued or being hashed; a 65th waits.
    m_wake.wait(lock, [this] { return m_pending < mostWaiting; });
    const qsizetype ticket = m_results.size();
    m_results.append(std::nullopt);
    // A duplicate lets the caller close its descriptor once add returns.
    Descriptor own(size >= smallFile && m_thread.joinable() ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
    if (!own) {
        // Unlocked while hashing so the thread goes on meanwhile.
        lock.unlock();
        std::optional<QByteArray> hash = m_callerHasher.sha256Of(fd);
        lock.lock();
        m_results[ticket] = std::move(hash);
        return ticket;
    }
    m_queue.emplace_back(ticket, std::move(own));
    ++m_pending;
    m_wake.notify_all();
    return ticket;
}

const QList<std::optional<QByteArray>> &BackgroundHashes::results()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_pending == 0; });
    return m_results;
}

void BackgroundHashes::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_closing)
            return;
        auto [ticket, fd] = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        std::optional<QByteArray> hash = m_hasher.sha256Of(fd.get());
        fd.reset();
        lock.lock();
        m_results[ticket] = std::move(hash);
        --m_pending;
        m_wake.notify_all();
    }
}
