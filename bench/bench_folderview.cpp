// Opening a folder of many subfolders in the folder view, from the call to the rows painted,
// at three sizes to show how it grows. Usage: bench_folderview [FOLDER] [RUNS]
#include "platform/files/drivetable.h"
#include "platform/files/filesystem.h"
#include "platform/qt/folderlistview.h"

#include "median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

// Three sizes, each double or more the one before, to show how the time grows.
const int sizes[] = {12500, 50000, 100000};

// FOLDER/N holds N subfolders; made once and kept for later runs.
void ensureFolders(const QByteArray &root, int count)
{
    const QByteArray folder = root + '/' + QByteArray::number(count);
    // A marker written last, so an interrupted creation is redone on the next run.
    const QByteArray done = folder + "/.complete";
    struct stat info;
    if (::stat(done.constData(), &info) == 0)
        return;
    ::mkdir(root.constData(), 0755);
    ::mkdir(folder.constData(), 0755);
    for (int i = 0; i < count; ++i)
        ::mkdir(QByteArray(folder + "/Folder-" + QByteArray::number(i * 7919 % count)).constData(), 0755);
    QFile(QFile::decodeName(done)).open(QIODevice::WriteOnly);
}


} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-folders");
    // At least one run; five without an argument.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    for (int count : sizes)
        ensureFolders(QFile::encodeName(folder), count);

    DriveTable drives;
    drives.setDrive(u'C', folder);
    FileSystem fileSystem(drives);
    FolderListView view(fileSystem);
    view.resize(145, 70);
    view.show();
    QCoreApplication::processEvents();
    for (int count : sizes) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            // Each run first goes back to the drive's root, so the timed setPath opens the big
            // folder anew.
            view.setPath(QStringLiteral("C:\\"));
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            view.setPath(QStringLiteral("C:\\%1").arg(count));
            // repaint paints at once, so the time runs from the call to the rows on screen.
            view.repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            // The view should show two rows more than the subfolders; the .complete marker is a
            // file and is not counted.
            if (view.rowCount() != count + 2)
                std::printf("wrong row count: %d\n", view.rowCount());
        }
        std::printf("folder view, %6d subfolders: %8.1f ms (goal for 100,000: 300 ms)\n", count, median(times));
    }
    return 0;
}
