/*
 * Builds archive bytes in memory for tests. archiveOf writes each DownloadEntry through libarchive
 * as zip, 7-Zip or pax tar, turning each entry kind into a regular file, folder, symbolic link,
 * hard link, FIFO or sparse file. storedZip assembles an uncompressed zip by hand, so a test
 * controls each name's bytes and its UTF-8 flag. Both return the whole archive as one QByteArray.
 */
#pragma once

#include "umodwriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

// Archives made in the tests, through libarchive's writers.
enum class ArchiveFormat { Zip, SevenZip, Tar };

inline QByteArray archiveOf(ArchiveFormat format, const DownloadEntries &entries)
{
    archive *writer = archive_write_new();
    switch (format) {
    case ArchiveFormat::Zip:
        archive_write_set_format_zip(writer);
        break;
    case ArchiveFormat::SevenZip:
        archive_write_set_format_7zip(writer);
        break;
    case ArchiveFormat::Tar:
        archive_write_set_format_pax_restricted(writer);
        break;
    }
    // The archive is written into this fixed buffer; the writer reports the bytes it used through
    // `used`, and the buffer is cut to that length before it is returned.
    QByteArray out(64 * 1024 * 1024, Qt::Uninitialized);
    size_t used = 0;
    if (archive_write_open_memory(writer, out.data(), size_t(out.size()), &used) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer));
    for (const DownloadEntry &entry : entries) {
        archive_entry *header = archive_entry_new();
        archive_entry_set_pathname(header, entry.name.constData());
        archive_entry_set_perm(header, 0644);
        // A fixed time rather than the clock, so the same entries give the same headers each run.
        archive_entry_set_mtime(header, 1'700'000'000, 0);
        // Folders, links, hard links and FIFOs declare a size of zero; only plain and sparse files
        // declare their data.
        qint64 size = entry.bytes.size();
        switch (entry.kind) {
        case DownloadEntry::Kind::File:
            archive_entry_set_filetype(header, AE_IFREG);
            break;
        case DownloadEntry::Kind::Folder:
            archive_entry_set_filetype(header, AE_IFDIR);
            size = 0;
            break;
        case DownloadEntry::Kind::Link:
            archive_entry_set_filetype(header, AE_IFLNK);
            archive_entry_set_symlink(header, entry.target.constData());
            size = 0;
            break;
        case DownloadEntry::Kind::HardLink:
            archive_entry_set_filetype(header, AE_IFREG);
            archive_entry_set_hardlink(header, entry.target.constData());
            size = 0;
            break;
        case DownloadEntry::Kind::Fifo:
            archive_entry_set_filetype(header, AE_IFIFO);
            size = 0;
            break;
        case DownloadEntry::Kind::Sparse:
            archive_entry_set_filetype(header, AE_IFREG);
            // The map holds the given bytes at offset 0 and a zero-length entry at sparseSize - 1,
            // so the declared size is sparseSize while only bytes.size() bytes are written: 3
            // bytes with sparseSize 1000 declare 1000.
            archive_entry_sparse_add_entry(header, 0, entry.bytes.size());
            archive_entry_sparse_add_entry(header, entry.sparseSize - 1, 0);
            size = entry.sparseSize;
            break;
        }
        archive_entry_set_size(header, size);
        // ARCHIVE_WARN still passes; only worse results throw.
        if (archive_write_header(writer, header) < ARCHIVE_WARN)
            throw std::runtime_error(archive_error_string(writer));
        if (!entry.bytes.isEmpty())
            archive_write_data(writer, entry.bytes.constData(), size_t(entry.bytes.size()));
        archive_entry_free(header);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    out.truncate(qsizetype(used));
    return out;
}

// A zip written byte by byte from the format's own layout, its files stored: each name's bytes
// as given, flagged as UTF-8 or not (the zip tools of the game's time wrote the DOS code page
// 437 unflagged), which libarchive's writer does not let a test choose.
struct ZipName
{
    QByteArray name;
    QByteArray bytes;
    bool utf8Flag;
};

inline QByteArray storedZip(const QList<ZipName> &files)
{
    // Bitwise CRC-32 of the data, starting from all ones and inverted at the end, as zip headers
    // record it.
    const auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xFFFFFFFF;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
        return ~crc;
    };
    using namespace PackageBytes;
    QByteArray out, directory;
    for (const ZipName &file : files) {
        // The fields shared by the local header and the central directory entry: version, flags,
        // stored method, time and date, CRC, equal compressed and uncompressed sizes since nothing
        // is compressed, name length and no extra field.
        const QByteArray common = u16(20) + u16(file.utf8Flag ? 0x0800 : 0) + u16(0) + u16(0) + u16(0x21) + u32(crc32(file.bytes))
            + u32(quint32(file.bytes.size())) + u32(quint32(file.bytes.size())) + u16(quint16(file.name.size())) + u16(0);
        // out.size() before this file's local header is appended is that header's offset, which
        // the directory entry records.
        directory += u32(0x02014b50) + u16(20) + common + u16(0) + u16(0) + u16(0) + u32(0) + u32(quint32(out.size())) + file.name;
        out += u32(0x04034b50) + common + file.name + file.bytes;
    }
    // The end record follows: disk numbers zero, the entry count twice, directory size and offset,
    // and no comment.
    const quint32 directoryAt = quint32(out.size());
    return out + directory + u32(0x06054b50) + u16(0) + u16(0) + u16(quint16(files.size())) + u16(quint16(files.size()))
        + u32(quint32(directory.size())) + u32(directoryAt) + u16(0);
}
