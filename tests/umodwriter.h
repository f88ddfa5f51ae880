#pragma once

#include "packagewriter.h"

#include <QByteArray>
#include <QList>

// The files of a download made in the tests.
struct DownloadEntry
{
    enum class Kind { File, Folder, Link, HardLink, Fifo, Sparse };
    QByteArray name;
    QByteArray bytes;
    Kind kind = Kind::File;
    QByteArray target;     // of a link
    qint64 sparseSize = 0; // the size a sparse entry claims; only its first bytes are written
};
using DownloadEntries = QList<DownloadEntry>;

inline DownloadEntry file(const QByteArray &name, const QByteArray &bytes)
{
    return {name, bytes, DownloadEntry::Kind::File, {}, 0};
}

// A mod installer: the files' bytes one after another, the list, then the trailer; the lies
// make its numbers wrong.
struct UmodLies
{
    qint64 totalSizeChange = 0;
    qint64 offsetShift = 0;  // added to the last file's offset
    qint64 extraCount = 0;   // added to the count of files
};

inline QByteArray umodOf(const DownloadEntries &entries, UmodLies lies = {})
{
    using namespace PackageBytes;
    QByteArray data;
    QByteArray list = compactIndex(entries.size() + lies.extraCount);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const DownloadEntry &entry = entries[i];
        list += compactIndex(entry.name.size() + 1) + entry.name + '\0';
        list += u32(quint32(data.size() + (i + 1 == entries.size() ? lies.offsetShift : 0)));
        list += u32(quint32(entry.bytes.size())) + u32(0x03);
        data += entry.bytes;
    }
    const qint64 listStart = data.size();
    QByteArray umod = data + list;
    umod += u32(0x9FE3C5A3) + u32(quint32(listStart)) + u32(quint32(umod.size() + 20 + lies.totalSizeChange)) + u32(1)
          + u32(0xDEADBEEF);
    return umod;
}
