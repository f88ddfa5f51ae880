// Reading maps' information: 2,000 copies of a real map in one folder, warm cache. Side by
// side: (a) the reader, information and screenshot; (b) plain preads of the same byte ranges,
// the floor; (c) reading the whole files. Then the map list of the same folder asked for every
// row's information, one request an event as a screen reader asks, with the longest pause
// between two turns of the window's event loop. Usage: bench_mapinfo [FOLDER] [RUNS]
#include "platform/files/filesystem.h"
#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/qt/filelistview.h"

#include "maplist.h"
#include "median.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Ranges = std::vector<FileBytes::Range>;

void readRanges(const QByteArray &path, const Ranges &ranges, std::vector<char> &buffer)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    for (const auto &[offset, length] : ranges) {
        if (buffer.size() < size_t(length))
            buffer.resize(size_t(length));
        if (::pread(fd, buffer.data(), size_t(length), offset) != length)
            qFatal("short read");
    }
    ::close(fd);
}

void readWhole(const QByteArray &path, std::vector<char> &buffer)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ssize_t got;
    qint64 at = 0;
    while ((got = ::pread(fd, buffer.data(), buffer.size(), at)) > 0)
        at += got;
    ::close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-mapinfo");
    const int runs = argc > 2 ? std::max(3, atoi(argv[2])) : 9;
    const QStringList paths = ensureMaps(folder + QStringLiteral("/Maps"));
    std::vector<QByteArray> hostPaths;
    for (const QString &path : paths)
        hostPaths.push_back(QFile::encodeName(path));

    // What the reader reads of each map, for the floor; and a first, warming pass.
    std::vector<Ranges> ranges;
    qint64 mostBytes = 0;
    qint64 allBytes = 0;
    qint64 fileSize = 0;
    for (const QByteArray &path : hostPaths) {
        FileBytes file(path);
        fileSize = file.size();
        const MapInfo info = readMapInfo(file);
        if (!info.readable || info.screenshot.isNull())
            qFatal("%s: %s", path.constData(), qPrintable(info.whyNot));
        ranges.push_back(file.ranges());
        mostBytes = std::max(mostBytes, file.bytesRead());
        allBytes += file.bytesRead();
    }
    std::vector<char> buffer(size_t(fileSize) + 1);
    for (const QByteArray &path : hostPaths)
        readWhole(path, buffer);

    std::vector<double> reader, floor, whole;
    for (int run = 0; run < runs; ++run) {
        floor.push_back(millisecondsFor([&] {
            for (size_t i = 0; i < hostPaths.size(); ++i)
                readRanges(hostPaths[i], ranges[i], buffer);
        }));
        reader.push_back(millisecondsFor([&] {
            for (const QByteArray &path : hostPaths)
                readMapInfoFile(path);
        }));
        whole.push_back(millisecondsFor([&] {
            for (const QByteArray &path : hostPaths)
                readWhole(path, buffer);
        }));
    }
    const double a = median(reader), b = median(floor), c = median(whole);
    std::printf("%d copies of a real map of %lld bytes, warm cache, medians of %d runs:\n", mapCount,
                static_cast<long long>(fileSize), runs);
    std::printf("(a) information and screenshot: %8.1f ms  %5.2fx the floor (goal: 1.5x)\n", a, a / b);
    std::printf("(b) the same ranges by pread:    %8.1f ms  1.00x\n", b);
    std::printf("(c) the whole files:             %8.1f ms  %5.2fx\n", c, c / b);
    std::printf("read per map: %lld bytes at most, %lld on average, in %zu ranges (goal: 200 KB)\n",
                static_cast<long long>(mostBytes), static_cast<long long>(allBytes / mapCount), ranges.front().size());
    windowWhileReading(folder, QStringLiteral("C:\\Maps"));
    return 0;
}
