// The drive search against a one-pass walker of the same folders, side by side in one run:
// the search alone, the search with the live window (offscreen, pumping after every
// subfolder), and find and fdfind for reference.
// Usage: bench_search [TREE-FOLDER] [RUNS] [walker|search|live]  (the last runs only that part, for profiling)
#include "benchtree.h"
#include "platform/enumeratingplatform.h"
#include "platform/filesystem.h"
#include "ui/form1.h"
#include "core/mapsearch.h"
#include "platform/platform.h"
#include "platform/qt/qtplatform.h"
#include "walker.h"

#include "median.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The platform without a window: the real enumeration, nothing to pump.
class HeadlessPlatform : public EnumeratingPlatform
{
public:
    explicit HeadlessPlatform(const DriveTable &drives) : EnumeratingPlatform(m_fileSystem), m_fileSystem(drives) {}

    Answer showMessage(const QString &, MessageStyle, const QString &) override { return Answer::Ok; }
    QString askText(const QString &, const QString &) override { return {}; }
    void runCommand(const QString &, WindowMode) override {}
    void pumpEvents() override {}
    ScreenMetrics screen() const override { return {}; }
    void setPointer(Pointer) override {}
    [[noreturn]] void endProgram() override { std::abort(); }

private:
    FileSystem m_fileSystem;
};

class Items : public ListBox
{
public:
    QStringList items;
    void addItem(const QString &text) override { items.append(text); }
    int count() const override { return int(items.size()); }
    QString item(int index) const override { return items.value(index); }
    void setTop(int) override {}
};

class Text : public Caption
{
public:
    void setText(const QString &text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};


double timeOnce(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The walker's host paths in the search's form: "c:\folder0\dm-level0.unr".
QStringList asDrivePaths(const QStringList &hostPaths, const QString &root)
{
    QStringList paths;
    for (const QString &path : hostPaths)
        paths.append(QStringLiteral("c:") + path.mid(root.size()).replace(u'/', u'\\'));
    return paths;
}

void report(const char *what, double ms, double walker)
{
    std::printf("%-34s %9.1f ms   %5.2fx the walker\n", what, ms, ms / walker);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseEventLoop(); // as the program does
    QApplication app(argc, argv);
    const QString folder = ensureBenchTree(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                                    : QStringLiteral("bench-tree"));
    const QString root = QDir(folder).absoluteFilePath(QStringLiteral("drive"));
    DriveTable drives;
    drives.setDrive(u'C', root);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (only == u"walker") {
        Walker walker;
        for (int run = 0; run < runs; ++run)
            std::printf("walker: %.1f ms\n", timeOnce([&] { walker.walk(QFile::encodeName(root)); }));
        return 0;
    }
    if (only == u"search" || only == u"live") {
        for (int run = 0; run < runs; ++run) {
            HeadlessPlatform headless(drives);
            QtPlatform platform(drives);
            Form1 form(platform);
            form.show();
            Items items;
            Text label1, label2;
            MapWindow window = form.mapWindow();
            MapSearch search = only == u"search" ? MapSearch(headless, items, label1, label2)
                                                 : MapSearch(platform, window.List1, window.Label1, window.Label2);
            QString drive = QStringLiteral("C:\\");
            std::printf("%s: %.1f ms\n", qPrintable(only),
                        timeOnce([&] { search.DirLoop(drive, QStringLiteral("*.unr")); }));
        }
        return 0;
    }

    Walker walker;
    QStringList walked;
    QStringList searched;
    QStringList searchedLive;
    std::vector<double> walkerTimes, searchTimes, liveTimes, findTimes, fdTimes;
    const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    const auto runTool = [&](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForFinished(-1);
    };

    walker.walk(QFile::encodeName(root)); // warm the caches
    for (int run = 0; run < runs; ++run) {
        walkerTimes.push_back(timeOnce([&] { walked = walker.walk(QFile::encodeName(root)); }));

        HeadlessPlatform headless(drives);
        Items items;
        Text label1, label2;
        searchTimes.push_back(timeOnce([&] {
            MapSearch search(headless, items, label1, label2);
            QString drive = QStringLiteral("C:\\");
            search.DirLoop(drive, QStringLiteral("*.unr"));
        }));
        searched = items.items;

        QtPlatform platform(drives);
        Form1 form(platform);
        form.show();
        QCoreApplication::processEvents();
        MapWindow window = form.mapWindow();
        window.List1.setTop(3240);
        liveTimes.push_back(timeOnce([&] {
            MapSearch search(platform, window.List1, window.Label1, window.Label2);
            QString drive = QStringLiteral("C:\\");
            search.DirLoop(drive, QStringLiteral("*.unr"));
        }));
        searchedLive.clear();
        for (int i = 0; i < window.List1.count(); ++i)
            searchedLive.append(window.List1.item(i));

        findTimes.push_back(timeOnce([&] { runTool(QStringLiteral("find"), {root, "-iname", "*.unr"}); }));
        if (!fd.isEmpty())
            fdTimes.push_back(timeOnce([&] { runTool(fd, {"-u", "-i", "-g", "*.unr", root}); }));
    }

    const QStringList expected = asDrivePaths(walked, root.toLower());
    const bool same = expected == searched && expected == searchedLive;
    std::printf("tree: %s, %d runs, %lld maps found\n", qPrintable(folder), runs, qlonglong(searched.size()));
    std::printf("search and walker found the same maps in the same order: %s\n", same ? "yes" : "NO");
    const double base = median(walkerTimes);
    report("walker (one read per folder)", base, base);
    report("search alone (no window)", median(searchTimes), base);
    report("search with the live window", median(liveTimes), base);
    report("find -iname '*.unr' (reference)", median(findTimes), base);
    if (!fdTimes.empty())
        report("fdfind (reference, threaded)", median(fdTimes), base);
    return same ? 0 : 1;
}
