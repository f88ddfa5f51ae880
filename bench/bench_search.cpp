// The drive search against a one-pass walker of the same folders, side by side in one run:
// the search alone, the search with the live window (offscreen, pumping after every
// subfolder), find and fdfind for reference; the live window on a virtual desktop with a window
// manager (a real X server, as players have), and there with a screen reader listening; and,
// where the kernel's caches may be emptied, both from a cold cache.
// Usage: bench_search [TREE-FOLDER] [RUNS] [warm|walker|search|live]
// ("warm" leaves out the cold and desktop runs; the others run only that part, for profiling)
#include "benchtree.h"
#include "platform/qt/enumeratingplatform.h"
#include "platform/files/filesystem.h"
#include "ui/form1.h"
#include "core/mapsearch.h"
#include "platform/platform.h"
#include "platform/qt/qtplatform.h"
#include "walker.h"

#include "median.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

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
    std::printf("%-52s %9.1f ms   %5.2fx the walker\n", what, ms, ms / walker);
}

// Empties the kernel's caches of files and folders, as after a reboot; only the superuser may.
bool dropCaches()
{
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

QStringList searchAlone(const DriveTable &drives)
{
    HeadlessPlatform headless(drives);
    Items items;
    Text label1, label2;
    MapSearch search(headless, items, label1, label2);
    QString drive = QStringLiteral("C:\\");
    search.DirLoop(drive, QStringLiteral("*.unr"));
    return items.items;
}

// The search in the program's window, from the answer Yes to its end.
struct LiveWindow
{
    explicit LiveWindow(const DriveTable &drives) : platform(drives), form(platform)
    {
        form.show();
        QCoreApplication::processEvents();
        window.List1.setTop(3240);
    }

    QStringList search()
    {
        MapSearch search(platform, window.List1, window.Label1, window.Label2);
        QString drive = QStringLiteral("C:\\");
        search.DirLoop(drive, QStringLiteral("*.unr"));
        QStringList found;
        for (int i = 0; i < window.List1.count(); ++i)
            found.append(window.List1.item(i));
        return found;
    }

    QtPlatform platform;
    Form1 form;
    MapWindow window = form.mapWindow();
};

// In a process of its own on a virtual desktop, a screen reader listening where one is asked
// for: the walker and the live window, alternately. Prints one line per run for the run below to
// read.
int walkerAndLiveOnTheDesktop(const QString &root, const DriveTable &drives, int runs, bool screenReader)
{
    // The bridge to the accessibility bus comes up as the first window does.
    LiveWindow(drives).search();
    if (screenReader) {
        QDeadlineTimer deadline(5000);
        while (!QAccessible::isActive() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QAccessible::isActive()) {
            std::printf("accessibility is not active\n");
            return 1;
        }
    }
    Walker walker;
    walker.walk(QFile::encodeName(root));
    for (int run = 0; run < runs; ++run) {
        const double walked = timeOnce([&] { walker.walk(QFile::encodeName(root)); });
        LiveWindow live(drives);
        const double searched = timeOnce([&] { live.search(); });
        std::printf("walker %.3f live %.3f\n", walked, searched);
    }
    return 0;
}

struct DesktopRun
{
    std::vector<double> walker;
    std::vector<double> live;
    QString skipped; // why, when it did not run
};

DesktopRun runOnTheDesktop(const QString &folder, int runs, bool screenReader)
{
    DesktopRun result;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        result.skipped = QStringLiteral("no Xvfb");
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    QStringList command{QCoreApplication::applicationFilePath(), folder, QString::number(runs),
                        screenReader ? QStringLiteral("screen-reader") : QStringLiteral("desktop")};
    // The desktop turns the accessibility bridge on for its tests; a player's has it off unless
    // an assistive program listens.
    if (screenReader)
        command.prepend(QStringLiteral(TARNWICK_SCREEN_READER_SCRIPT));
    else
        command = QStringList{QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")} + command;
    process.start(QStringLiteral(TARNWICK_DESKTOP_SCRIPT), command);
    process.waitForFinished(-1);
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList words = line.split(u' ');
        if (words.size() == 4 && words[0] == u"walker" && words[2] == u"live") {
            result.walker.push_back(words[1].toDouble());
            result.live.push_back(words[3].toDouble());
        } else if (line.startsWith(u"screen reader heard")) {
            std::printf("%s\n", qPrintable(line));
        }
    }
    if (result.live.empty())
        result.skipped = QStringLiteral("the run on the virtual desktop gave no figures: ") + lines.join(u' ').trimmed();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool forScreenReader = only == u"screen-reader";
    const bool onTheDesktop = forScreenReader || only == u"desktop";
    if (!onTheDesktop)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseEventLoop(); // as the program does
    QApplication app(argc, argv);
    const QString folder = ensureBenchTree(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                                    : QStringLiteral("bench-tree"));
    const QString root = QDir(folder).absoluteFilePath(QStringLiteral("drive"));
    DriveTable drives;
    drives.setDrive(u'C', root);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    if (onTheDesktop)
        return walkerAndLiveOnTheDesktop(root, drives, runs, forScreenReader);
    if (only == u"walker") {
        Walker walker;
        for (int run = 0; run < runs; ++run)
            std::printf("walker: %.1f ms\n", timeOnce([&] { walker.walk(QFile::encodeName(root)); }));
        return 0;
    }
    if (only == u"search" || only == u"live") {
        for (int run = 0; run < runs; ++run) {
            std::optional<LiveWindow> live;
            if (only == u"live")
                live.emplace(drives);
            std::printf("%s: %.1f ms\n", qPrintable(only),
                        timeOnce([&] { live ? live->search() : searchAlone(drives); }));
        }
        return 0;
    }

    Walker walker;
    QStringList walked, searched, searchedLive, searchedCold;
    std::vector<double> walkerTimes, searchTimes, liveTimes, findTimes, fdTimes, coldWalkerTimes, coldSearchTimes;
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
        searchTimes.push_back(timeOnce([&] { searched = searchAlone(drives); }));
        LiveWindow live(drives);
        liveTimes.push_back(timeOnce([&] { searchedLive = live.search(); }));
        findTimes.push_back(timeOnce([&] { runTool(QStringLiteral("find"), {root, "-iname", "*.unr"}); }));
        if (!fd.isEmpty())
            fdTimes.push_back(timeOnce([&] { runTool(fd, {"-u", "-i", "-g", "*.unr", root}); }));
    }
    // A cold run reads the whole tree from the disk: a few are enough.
    const bool warmOnly = only == u"warm";
    const int coldRuns = warmOnly ? 0 : std::min(runs, 3);
    bool cold = !warmOnly;
    for (int run = 0; run < coldRuns && cold; ++run) {
        cold = dropCaches();
        coldWalkerTimes.push_back(timeOnce([&] { walker.walk(QFile::encodeName(root)); }));
        cold = cold && dropCaches();
        coldSearchTimes.push_back(timeOnce([&] { searchedCold = searchAlone(drives); }));
    }
    const DesktopRun desktop = warmOnly ? DesktopRun{{}, {}, QStringLiteral("warm runs only")} : runOnTheDesktop(folder, runs, false);
    const DesktopRun screenReader = warmOnly ? DesktopRun{{}, {}, QStringLiteral("warm runs only")} : runOnTheDesktop(folder, runs, true);

    const QStringList expected = asDrivePaths(walked, root.toLower());
    const bool same = expected == searched && expected == searchedLive && (!cold || expected == searchedCold);
    std::printf("tree: %s, %d runs, %lld maps found\n", qPrintable(folder), runs, qlonglong(searched.size()));
    std::printf("search and walker found the same maps in the same order: %s\n", same ? "yes" : "NO");
    const double base = median(walkerTimes);
    report("walker (one read per folder)", base, base);
    report("search alone (no window)", median(searchTimes), base);
    report("search with the live window", median(liveTimes), base);
    report("find -iname '*.unr' (reference)", median(findTimes), base);
    if (!fdTimes.empty())
        report("fdfind (reference, threaded)", median(fdTimes), base);
    if (desktop.skipped.isEmpty()) {
        const double desktopBase = median(desktop.walker);
        report("walker, on the virtual desktop", desktopBase, desktopBase);
        report("live window on the virtual desktop", median(desktop.live), desktopBase);
    } else {
        std::printf("live window on the virtual desktop: skipped (%s)\n", qPrintable(desktop.skipped));
    }
    if (screenReader.skipped.isEmpty()) {
        const double readerBase = median(screenReader.walker);
        report("walker, on the desktop with a screen reader", readerBase, readerBase);
        report("live window, screen reader listening", median(screenReader.live), readerBase);
    } else {
        std::printf("live window with a screen reader: skipped (%s)\n", qPrintable(screenReader.skipped));
    }
    if (cold) {
        const double coldBase = median(coldWalkerTimes);
        report("walker, cold cache", coldBase, coldBase);
        report("search alone, cold cache", median(coldSearchTimes), coldBase);
    } else if (!warmOnly) {
        std::printf("cold cache: skipped (only the superuser may empty the kernel's caches)\n");
    }
    return same ? 0 : 1;
}
