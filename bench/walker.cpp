/*
 * Walks a folder tree depth first with opendir and readdir, collecting "*.unr" files as lower-case
 * paths. Each folder that is opened has its device and inode recorded in m_seen, so a folder
 * reached again, through a link back to an ancestor or by a second link, is skipped. walk() clears
 * m_seen first, so each call starts a fresh walk.
 */
#include "walker.h"

#include <QFile>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool isMap(const char *name, size_t length)
{
    // Suffix compared without letter case: "DM-X.UNR" matches, while a name shorter than ".unr"
    // never does.
    return length >= 4 && strcasecmp(name + length - 4, ".unr") == 0;
}

} // namespace

QStringList Walker::walk(const QByteArray &root)
{
    m_seen.clear();
    QStringList found;
    walkFolder(root, found);
    return found;
}

void Walker::walkFolder(const QByteArray &path, QStringList &found)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    struct stat self;
    // fstat on the opened handle gives the real folder's identity even when it was reached through
    // a link.
    if (::fstat(::dirfd(dir), &self) != 0 || m_seen.contains({self.st_dev, self.st_ino})) {
        ::closedir(dir);
        return;
    }
    m_seen.insert({self.st_dev, self.st_ino});
    QList<QByteArray> folders;
    while (const dirent *entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        bool isFolder = entry->d_type == DT_DIR;
        // Links and entries of unknown type are resolved with fstatat, which follows the link; a
        // broken link is skipped.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat target;
            if (::fstatat(::dirfd(dir), entry->d_name, &target, 0) != 0)
                continue;
            isFolder = S_ISDIR(target.st_mode);
        }
        if (isFolder) {
            // Any name with a dot is passed over, which also drops "." and "..".
            if (!std::strchr(entry->d_name, '.'))
                folders.append(QByteArray(entry->d_name, qsizetype(length)));
        } else if (isMap(entry->d_name, length)) {
            found.append(QFile::decodeName(path + '/' + entry->d_name).toLower());
        }
    }
    ::closedir(dir);
    // Subfolders are entered only after closedir, so each level of the walk leaves no folder
    // handle open.
    for (const QByteArray &folder : folders)
        walkFolder(path + '/' + folder, found);
}
