#pragma once

#include <QHashFunctions>
#include <QtGlobal>

// Identifies a folder on the host, whatever path leads to it.
struct FolderKey
{
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FolderKey &, const FolderKey &) = default;
};

inline size_t qHash(const FolderKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.device, key.inode);
}
