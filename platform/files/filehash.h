#pragma once

#include "platform/files/descriptor.h"
#include "platform/files/hostpath.h"

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The SHA-256 of a file's bytes, in lower-case hexadecimal: what tells a file placed by an
// install from the same file changed since. Through OpenSSL, whose hashing uses the
// processor's own instructions. Nothing when the file cannot be read to its end.
std::optional<QByteArray> sha256OfFile(const HostPath &file);

// Hashes one file after another with one buffer: thousands of small files cost no allocation
// each.
class FileHasher
{
public:
    FileHasher();
    ~FileHasher();
    FileHasher(const FileHasher &) = delete;
    FileHasher &operator=(const FileHasher &) = delete;

    // The open file's SHA-256, read from its start.
    std::optional<QByteArray> sha256Of(int fd);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    QByteArray m_buffer;
};

// Files hashed on a thread of their own while the caller goes on: an install hashes what it
// has unpacked while it unpacks the next file, on the machine's other core. A small file costs
// less to hash than to hand over, and is hashed at once, as is every file where no thread can
// be started.
class BackgroundHashes
{
public:
    BackgroundHashes() = default;
    ~BackgroundHashes();
    BackgroundHashes(const BackgroundHashes &) = delete;
    BackgroundHashes &operator=(const BackgroundHashes &) = delete;

    // Hashes the open file of that size from its start. Returns the file's ticket.
    qsizetype add(int fd, qint64 size);
    // Waits for every file added: the hash of each, by its ticket; nothing for a file that
    // could not be read.
    const QList<std::optional<QByteArray>> &results();

private:
    void start();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<qsizetype, Descriptor>> m_queue;
    QList<std::optional<QByteArray>> m_results;
    qsizetype m_pending = 0;
    bool m_closing = false;
    bool m_started = false;
    std::thread m_thread;
    FileHasher m_hasher;       // the thread's
    FileHasher m_callerHasher; // for the files hashed at once
};
