/*
 * Fills a FolderListing and reads its names back. Names sit as host bytes in one buffer with a
 * slot per entry, and name() builds an entry's text the first time it is asked for and caches it
 * in m_names by index. add stores the program's own text with the bytes, so name() never has to
 * decode that entry.
 */
#include "platform/files/folderlisting.h"

#include "platform/files/hostnames.h"

#include <algorithm>

void FolderListing::clear()
{
    exists = false;
    key = {};
    m_used = 0; // the buffers keep their room for the next folder
    m_slots.clear();
    m_names.clear();
}

void FolderListing::add(QStringView name, bool isFolder)
{
    const QByteArray bytes = HostNames::toBytes(name);
    addHostName(bytes.constData(), bytes.size(), isFolder);
    // addHostName leaves m_names as it was, so it can be shorter than m_slots; the resize makes
    // back() the text of the entry just added.
    m_names.resize(m_slots.size());
    m_names.back() = name.toString();
}

void FolderListing::reserve(qsizetype bytes, qsizetype entries)
{
    if (m_used + bytes > qsizetype(m_bytes.size()))
        m_bytes.resize(size_t(std::max(2 * qsizetype(m_bytes.size()), m_used + bytes)));
    m_slots.reserve(m_slots.size() + size_t(entries));
}

const QString &FolderListing::name(qsizetype index) const
{
    if (m_names.size() < m_slots.size())
        m_names.resize(m_slots.size());
    QString &text = m_names[size_t(index)];
    if (text.isNull()) {
        const Slot &slot = m_slots[size_t(index)];
        // Every folder but a root has both: their text is made once for all.
        static const QString self = QStringLiteral(".");
        static const QString parent = QStringLiteral("..");
        if (slot.isDotEntry)
            return slot.length == 1 ? self : parent;
        const char *bytes = m_bytes.data() + slot.start;
        // A name made only of plain ASCII maps byte for byte, so the quicker Latin-1 conversion
        // gives the same text that toText would.
        const bool plain = std::all_of(bytes, bytes + slot.length, [](char c) { return HostNames::isPlainAscii(uchar(c)); });
        text = plain ? QString::fromLatin1(bytes, slot.length) : HostNames::toText(bytes, slot.length);
    }
    return text;
}
