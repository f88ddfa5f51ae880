#include "platform/downloads/downloadreader.h"

#include "platform/downloads/gamefilekinds.h"
#include "platform/downloads/umodfile.h"
#include "platform/files/descriptor.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of the bytes at the offset; false with errno when the file takes no more.
bool writeAllAt(int fd, const char *bytes, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t written = ::pwrite(fd, bytes, size_t(length), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= written;
        offset += written;
    }
    return true;
}

// Copies `length` bytes of `from` at `offset` to the start of `to`, in the kernel where it can.
qint64 copyRange(int from, qint64 offset, qint64 length, int to, QString &failure)
{
    off_t in = off_t(offset);
    qint64 left = length;
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, size_t(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
            failure = systemError(errno);
            return -1;
        }
        // Not across these file systems, or the source ended early: byte by byte through memory.
        QByteArray buffer(qMin<qint64>(left, 1 << 20), Qt::Uninitialized);
        while (left > 0) {
            const ssize_t got = ::pread(from, buffer.data(), size_t(qMin<qint64>(left, buffer.size())), in);
            if (got <= 0) {
                failure = got < 0 ? systemError(errno) : QStringLiteral("the download ends before its file does");
                return -1;
            }
            if (!writeAllAt(to, buffer.constData(), got, length - left)) {
                failure = systemError(errno);
                return -1;
            }
            in += got;
            left -= got;
        }
    }
    return length;
}

// The game's own installer: files at offsets of one file.
class ModInstaller : public DownloadReader
{
public:
    ModInstaller(Descriptor file, UmodDirectory directory) : m_file(std::move(file)), m_directory(std::move(directory)) {}

    Format format() const override { return Format::ModInstaller; }

    bool next(Entry &entry, QString &) override
    {
        if (++m_current >= m_directory.files.size())
            return false;
        const UmodFile &file = m_directory.files[m_current];
        entry = {file.name, Kind::File, file.size};
        return true;
    }

    qint64 copyTo(int fd, qint64 limit, QString &failure) override
    {
        const UmodFile &file = m_directory.files[m_current];
        if (file.size > limit)
            return pastLimit;
        return copyRange(m_file.get(), file.offset, file.size, fd, failure);
    }

    qint64 position() const override
    {
        if (m_current < 0 || m_current >= m_directory.files.size())
            return 0;
        const UmodFile &file = m_directory.files[m_current];
        return file.offset + file.size;
    }

private:
    Descriptor m_file;
    UmodDirectory m_directory;
    qsizetype m_current = -1;
};

// One file of the game's, dropped as it is.
class LooseFile : public DownloadReader
{
public:
    LooseFile(Descriptor file, QByteArray name, qint64 size) : m_file(std::move(file)), m_name(std::move(name)), m_size(size) {}

    Format format() const override { return Format::LooseFile; }

    bool next(Entry &entry, QString &) override
    {
        if (m_done)
            return false;
        m_done = true;
        entry = {m_name, Kind::File, m_size};
        return true;
    }

    qint64 copyTo(int fd, qint64 limit, QString &failure) override
    {
        if (m_size > limit)
            return pastLimit;
        return copyRange(m_file.get(), 0, m_size, fd, failure);
    }

    qint64 position() const override { return m_done ? m_size : 0; }

private:
    Descriptor m_file;
    QByteArray m_name;
    qint64 m_size;
    bool m_done = false;
};

// The thread reads in the locale given while it lives: libarchive turns names into the
// locale's characters, and the C locale a player may run in has no accented letter.
class ThreadLocale
{
public:
    explicit ThreadLocale(locale_t locale) : m_previous(locale ? ::uselocale(locale) : nullptr) {}
    ~ThreadLocale()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    ThreadLocale(const ThreadLocale &) = delete;
    ThreadLocale &operator=(const ThreadLocale &) = delete;

private:
    locale_t m_previous;
};

// Any archive that libarchive reads, entry by entry as it streams. Names come as UTF-8
// whatever the player's locale: a zip's flagged as UTF-8 as such, its others in the DOS code
// page 437 the zip tools of the game's time wrote; names of other formats as they stand.
class Archive : public DownloadReader
{
public:
    explicit Archive(Descriptor file)
        : m_file(std::move(file))
        , m_utf8(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr))
        , m_archive(archive_read_new())
    {
    }
    ~Archive() override
    {
        archive_read_free(m_archive);
        if (m_utf8)
            ::freelocale(m_utf8);
    }

    bool open(QString &failure)
    {
        const ThreadLocale utf8(m_utf8);
        // The compressions libarchive undoes with a library of its own. Any other it would hand
        // to an outside program found on the search path, which a download must never start;
        // a filter that says it would (ARCHIVE_WARN) refuses the download.
        for (const auto support : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2, archive_read_support_filter_xz,
                                   archive_read_support_filter_lzma, archive_read_support_filter_zstd}) {
            if (support(m_archive) != ARCHIVE_OK) {
                failure = QStringLiteral("this system's libarchive needs an outside program to unpack");
                return false;
            }
        }
        archive_read_support_format_zip(m_archive);
        archive_read_set_format_option(m_archive, "zip", "hdrcharset", "CP437");
        archive_read_support_format_7zip(m_archive);
        archive_read_support_format_rar(m_archive);
        archive_read_support_format_rar5(m_archive);
        archive_read_support_format_tar(m_archive);
        archive_read_support_format_gnutar(m_archive);
        if (archive_read_open_fd(m_archive, m_file.get(), 1 << 16) != ARCHIVE_OK) {
            failure = needsAnOutsideProgram() ? QStringLiteral("it needs an outside program to unpack, which Tarnwick never starts")
                                              : QStringLiteral("not an archive Tarnwick can read (%1)").arg(errorText());
            return false;
        }
        return true;
    }

    Format format() const override { return Format::Archive; }

    bool next(Entry &entry, QString &failure) override
    {
        const ThreadLocale utf8(m_utf8);
        archive_entry *header = nullptr;
        const int status = archive_read_next_header(m_archive, &header);
        if (status == ARCHIVE_EOF)
            return false;
        if (status < ARCHIVE_WARN) {
            failure = QStringLiteral("the archive is damaged: %1").arg(errorText());
            return false;
        }
        // A name that is no text in any known encoding stays its bytes, for the installer to tell.
        const char *name = archive_entry_pathname_utf8(header);
        if (!name)
            name = archive_entry_pathname(header);
        entry.name = name ? QByteArray(name) : QByteArray();
        entry.size = archive_entry_size_is_set(header) ? qint64(archive_entry_size(header)) : -1;
        entry.kind = kindOf(header);
        return true;
    }

    qint64 copyTo(int fd, qint64 limit, QString &failure) override
    {
        const ThreadLocale utf8(m_utf8);
        qint64 end = 0;
        qint64 written = 0; // where the last byte written ends
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(m_archive, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN) {
                failure = QStringLiteral("the archive is damaged: %1").arg(errorText());
                return -1;
            }
            if (offset < 0 || qint64(size) > limit - offset)
                return pastLimit;
            if (!writeAllAt(fd, static_cast<const char *>(block), qint64(size), offset)) {
                failure = systemError(errno);
                return -1;
            }
            end = qMax<qint64>(end, offset + qint64(size));
            if (size > 0)
                written = qMax<qint64>(written, offset + qint64(size));
        }
        // A file that ends in a hole ends where the archive says.
        if (end > written && ::ftruncate(fd, off_t(end)) != 0) {
            failure = systemError(errno);
            return -1;
        }
        return end;
    }

    qint64 position() const override { return qint64(archive_filter_bytes(m_archive, -1)); }

private:
    // Whether the file starts as the compressions do that libarchive leaves to outside programs.
    bool needsAnOutsideProgram() const
    {
        static constexpr QByteArrayView signatures[] = {"LRZI", "\x89LZO", "GRZipII"}; // lrzip, lzop, grzip
        char start[16] = {};
        const ssize_t got = ::pread(m_file.get(), start, sizeof start, 0);
        const QByteArrayView head(start, got < 0 ? 0 : got);
        return std::any_of(std::begin(signatures), std::end(signatures), [head](QByteArrayView signature) { return head.startsWith(signature); });
    }

    static Kind kindOf(archive_entry *header)
    {
        if (archive_entry_hardlink(header))
            return Kind::HardLink;
        switch (archive_entry_filetype(header)) {
        case AE_IFREG:
            return Kind::File;
        case AE_IFDIR:
            return Kind::Folder;
        case AE_IFLNK:
            return Kind::Link;
        default:
            return Kind::Device;
        }
    }

    QString errorText() const
    {
        const char *text = archive_error_string(m_archive);
        return text ? QString::fromLocal8Bit(text) : QStringLiteral("it cannot be read to its end");
    }

    Descriptor m_file;
    locale_t m_utf8;
    archive *m_archive;
};

} // namespace

std::unique_ptr<DownloadReader> DownloadReader::open(const HostPath &file, QString &failure)
{
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0) {
        failure = systemError(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = QStringLiteral("not a file");
        return nullptr;
    }
    const qint64 size = status.st_size;
    const QByteArray name = file.fileName();
    if (name.toLower().endsWith(".umod")) {
        const int raw = fd.get();
        UmodDirectory directory = readUmodDirectory(size, [raw](qint64 offset, qint64 length) {
            QByteArray bytes(length, Qt::Uninitialized);
            const ssize_t got = ::pread(raw, bytes.data(), size_t(length), off_t(offset));
            bytes.truncate(got < 0 ? 0 : got);
            return bytes;
        });
        if (!directory.failure.isEmpty()) {
            failure = directory.failure;
            return nullptr;
        }
        return std::make_unique<ModInstaller>(std::move(fd), std::move(directory));
    }
    if (GameFileKinds::isLooseGameFile(name))
        return std::make_unique<LooseFile>(std::move(fd), name, size);
    auto archive = std::make_unique<Archive>(std::move(fd));
    if (!archive->open(failure))
        return nullptr;
    return archive;
}
