/*
 * Opens folders by descriptor and sorts each getdents64 entry into folder, file or neither,
 * calling stat only where the type field cannot tell.
 */
#include "platform/files/folderreader.h"

#include <sys/stat.h>

Descriptor openFolderAt(int parentFd, const char *path)
{
    return Descriptor(::openat(parentFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<bool> FolderReader::entryIsFolder(int folderFd, unsigned char type, const char *name)
{
    switch (type) {
    case DT_DIR:
        return true;
    case DT_REG:
        return false;
    case DT_LNK:
    // Links and file systems that report no type are settled by fstatat, which follows links, so a
    // dangling link gives nullopt.
    case DT_UNKNOWN: {
        struct stat target;
        if (::fstatat(folderFd, name, &target, 0) != 0)
            return std::nullopt;
        if (S_ISDIR(target.st_mode))
            return true;
        if (S_ISREG(target.st_mode))
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
