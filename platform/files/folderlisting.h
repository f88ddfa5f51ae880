#pragma once

#include "platform/folderkey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <vector>

class FolderListing;

// One entry of a folder listing, as the host names it, with what the listings ask of every
// name worked out once when the folder was read.
struct FolderEntry
{
    const FolderListing *listing;
    qsizetype index;
    QByteArrayView bytes;
    bool isFolder; // a link to a folder counts as a folder
    bool hasDot;
    bool isDotEntry; // "." or ".."

    // The name as the program writes it; made at the first asking and then shared.
    const QString &name() const;
};

// The entries of one folder in the file system's own order, "." and ".." included. The names
// are kept as the host's bytes in one buffer, so that reading a folder costs no allocation per
// entry; a name's text is made only for the names that are asked for.
class FolderListing
{
public:
    bool exists = false;
    FolderKey key;

    void clear();
    void add(QStringView name, bool isFolder);
    // A name as the file system gives it.
    void addHostName(const char *name, qsizetype length, bool isFolder)
    {
        if (m_used + length > qsizetype(m_bytes.size()))
            reserve(length, 1);
        std::memcpy(m_bytes.data() + m_used, name, size_t(length));
        const bool isDotEntry = name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'));
        m_slots.push_back({m_used, length, isFolder, std::memchr(name, '.', size_t(length)) != nullptr, isDotEntry});
        m_used += length;
    }
    // Room for that many more bytes of names and entries, so that adding them allocates nothing.
    void reserve(qsizetype bytes, qsizetype entries);

    qsizetype size() const { return qsizetype(m_slots.size()); }
    FolderEntry at(qsizetype index) const
    {
        const Slot &slot = m_slots[size_t(index)];
        return {this, index, QByteArrayView(m_bytes.data() + slot.start, slot.length), slot.isFolder, slot.hasDot,
                slot.isDotEntry};
    }
    const QString &name(qsizetype index) const;

    class Iterator
    {
    public:
        Iterator(const FolderListing &listing, qsizetype index) : m_listing(listing), m_index(index) {}
        FolderEntry operator*() const { return m_listing.at(m_index); }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_index != other.m_index; }

    private:
        const FolderListing &m_listing;
        qsizetype m_index;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

private:
    struct Slot
    {
        qsizetype start;
        qsizetype length;
        bool isFolder;
        bool hasDot;
        bool isDotEntry;
    };

    std::vector<char> m_bytes; // grows, never shrinks: only the first m_used bytes are names
    qsizetype m_used = 0;
    std::vector<Slot> m_slots;
    mutable std::vector<QString> m_names; // by index; null until asked for
};

inline const QString &FolderEntry::name() const
{
    return listing->name(index);
}
