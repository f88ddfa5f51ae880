/*
 * Builds the search benchmark's drive tree with raw POSIX calls. fill() goes depth first, and a
 * serial shared by every call numbers each folder in the order it is made. That number decides
 * whether the folder gets a map file, with which prefix and letter case, or notes, and whether it
 * gets a dotted backup folder. ensureBenchTree writes the ".complete" marker only after the whole
 * tree and its links exist, so a build that stopped part way is wiped and made again on the next
 * call.
 */
#include "benchtree.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int topFolders = 20;
constexpr int branching = 10;
constexpr int depth = 4; // 20 + 200 + 2,000 + 20,000 folders

void touch(const QByteArray &path)
{
    // O_CREAT without O_TRUNC leaves any existing file as it is; an open that fails is ignored, so
    // the file is simply absent.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

void fill(const QByteArray &folder, int level, int &serial)
{
    ::mkdir(folder.constData(), 0755);
    // Numbered before the children are filled: the root is 0 and its first child is 1.
    const int id = serial++;
    for (int i = 0; i < 7; ++i)
        touch(folder + "/data" + QByteArray::number(i) + ".bin");
    touch(folder + "/README");
    // Every tenth folder gets a map, its prefix chosen by id % 6, upper-case extension when id is
    // a multiple of 3: id 30 gives "DM-Level30.UNR", id 10 gives "CTF-Level10.unr".
    if (id % 10 == 0) {
        static const char *const prefixes[] = {"DM-", "dm-", "DK-", "Real-", "CTF-", "Sample"};
        touch(folder + "/" + prefixes[id % 6] + "Level" + QByteArray::number(id) + (id % 3 ? ".unr" : ".UNR"));
    } else {
        touch(folder + "/notes.txt");
    }
    if (id % 20 == 0) { // a dotted folder with a map the search must not find
        ::mkdir(QByteArray(folder + "/backup.old").constData(), 0755);
        touch(folder + "/backup.old/DM-Hidden" + QByteArray::number(id) + ".unr");
    }
    // Folders at depth 4 are leaves; the root alone has 20 children, every other folder 10.
    if (level == depth)
        return;
    const int children = level == 0 ? topFolders : branching;
    for (int i = 0; i < children; ++i)
        fill(folder + "/Folder" + QByteArray::number(i), level + 1, serial);
}

} // namespace

QString ensureBenchTree(const QString &folder)
{
    const QString marker = folder + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return folder;
    // Anything left without the marker is removed whole before the tree is made again.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::fprintf(stderr, "generating the benchmark tree in %s ...\n", qPrintable(folder));
    int serial = 0;
    const QByteArray root = QFile::encodeName(folder) + "/drive";
    fill(root, 0, serial);
    ::symlink("../..", QByteArray(root + "/Folder3/Folder4/loop").constData());
    ::symlink("../Folder1", QByteArray(root + "/Folder2/shortcut").constData());
    ::symlink("Folder5/Folder5", QByteArray(root + "/deep-link").constData());
    touch(QFile::encodeName(marker));
    return folder;
}
