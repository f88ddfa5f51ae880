#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <utility>
#include <vector>

// Where a map file's bytes come from: the reader asks for the ranges it needs and never for
// the whole file.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    // Copies exactly `length` bytes from `offset`; false when they cannot all be read.
    virtual bool read(qint64 offset, char *out, qint64 length) = 0;
};

// Bytes held in memory: a file already read, or one built by a test.
class MemoryBytes : public ByteSource
{
public:
    explicit MemoryBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    bool read(qint64 offset, char *out, qint64 length) override;

private:
    QByteArray m_bytes;
};

// A file on the host, read with pread. It notes each range it read, so that what a reading
// cost can be shown and replayed.
class FileBytes : public ByteSource
{
public:
    explicit FileBytes(const QByteArray &hostPath);
    ~FileBytes() override;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // The error number of a failed open, else 0.
    int openError() const { return m_openError; }
    qint64 size() const override { return m_size; }
    bool read(qint64 offset, char *out, qint64 length) override;

    using Range = std::pair<qint64, qint64>; // offset, length
    const std::vector<Range> &ranges() const { return m_ranges; }
    qint64 bytesRead() const;

private:
    int m_fd = -1;
    int m_openError = 0;
    qint64 m_size = 0;
    std::vector<Range> m_ranges;
};
