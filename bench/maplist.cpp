/*
 * Shared parts of the map benchmarks. realMap unpacks the real map through a gzip child process,
 * and ensureMaps copies those bytes into numbered files, writing only the ones that are missing.
 * windowWhileReading shows a FileListView over a folder and posts one queued request per row. A 1
 * ms timer meanwhile measures the longest gap between turns of the event loop while the map
 * information comes in.
 */
#include "maplist.h"

#include "platform/files/filesystem.h"
#include "platform/qt/filelistview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

QByteArray realMap()
{
    QProcess gzip;
    // "-dc" writes the unpacked bytes to standard output; after at most 30 s whatever was written
    // is returned, empty if gzip could not run.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(TARNWICK_REAL_MAP)});
    gzip.waitForFinished(30000);
    return gzip.readAllStandardOutput();
}

QStringList ensureMaps(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        // Zero-padded to four digits, e.g. i = 7 gives "Map-0007.unr", so names sort in number
        // order.
        const QString path = folder + QStringLiteral("/Map-%1.unr").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            // The map is unpacked at most once per call, and only if some copy is missing.
            if (bytes.isEmpty())
                bytes = realMap();
            QFile out(path);
            // A short write stops the run, since an existing file is never rewritten and a cut
            // copy would be reused by every later run.
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        paths.append(path);
    }
    return paths;
}

double millisecondsFor(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void windowWhileReading(const QString &drive, const QString &mapsFolder, const std::function<void(FileListView &)> &prepare)
{
    DriveTable drives;
    drives.setDrive(u'C', drive);
    FileSystem fileSystem(drives);
    FileListView view(fileSystem);
    // prepare sees the view before it gets a size or a folder.
    if (prepare)
        prepare(view);
    view.resize(145, 48);
    view.setPath(mapsFolder);
    view.show();
    // Lets the view show and fill before timing starts, so that work is not counted as a pause.
    QCoreApplication::processEvents();

    int read = 0;
    QObject::connect(&view.mapInfo(), &MapInfoStore::ready, &view, [&] { ++read; });
    qint64 longest = 0;
    QElapsedTimer sinceLastTurn;
    QTimer ticks;
    ticks.setInterval(1);
    // Each tick records the time since the one before; the largest gap is the longest stall of the
    // loop, plus the 1 ms interval.
    QObject::connect(&ticks, &QTimer::timeout, &view, [&] {
        longest = std::max(longest, sinceLastTurn.nsecsElapsed());
        sinceLastTurn.restart();
    });
    QElapsedTimer total;
    total.start();
    sinceLastTurn.start();
    ticks.start();
    for (int row = 0; row < view.count(); ++row) {
        // Queued, so each request is its own event and the loop can turn between two of them, as
        // it would for a screen reader asking row by row.
        QMetaObject::invokeMethod(&view, [&view, row] {
            view.model()->index(row, 0).data(Qt::AccessibleDescriptionRole);
        }, Qt::QueuedConnection);
    }
    // Only the posting is timed here, because the queued calls run later, inside processEvents.
    const double asking = double(total.nsecsElapsed()) / 1e6;
    while (read < view.count() - 10) // a few rows in sight may have been read before
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view.mapInfo().waitForReads();
    std::printf("map list of %d maps, every row's information asked for: all read in %.0f ms;\n"
                "  longest pause between two turns of the event loop: %.2f ms (goal: 16 ms);"
                " posting the %d requests: %.2f ms\n",
                int(view.count()), double(total.nsecsElapsed()) / 1e6, double(longest) / 1e6, int(view.count()), asking);
}
