// Telling whether maps will load: 2,000 copies of a real map checked against an installation of
// 300 packages in 8 search folders, warm cache. Side by side: (a) every map's information alone;
// (b) the same with its imports, and the check of what it needs. Then the package index built,
// whether any byte of a map is read twice, and the map list checking its maps, with the longest
// pause between two turns of the window's event loop. Usage: bench_dependencies [FOLDER] [RUNS]
#include "platform/games/installations.h"
#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/dependencycheck.h"
#include "platform/qt/filelistview.h"

#include "maplist.h"
#include "median.h"
#include "packagewriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int packageCount = 300;
const QStringList searchFolders{"System", "Maps", "Textures", "Sounds", "Music", "Textures2", "Sounds2", "Extra"};
const QStringList extensions{"u", "unr", "utx", "uax", "umx", "utx", "uax", "utx"};

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The game in FOLDER/drive_c/Unreal: its settings, the packages the real map needs with the
// objects it takes from them, and others to make 300, spread over the search folders.
Installation ensureGame(const QString &folder, const MapInfo &map)
{
    const QString game = folder + QStringLiteral("/drive_c/Unreal");
    if (!QFile::exists(game + QStringLiteral("/System/Unreal.ini"))) {
        QByteArray settings = "[Core.System]\n";
        for (qsizetype i = 0; i < searchFolders.size(); ++i)
            settings += "Paths[" + QByteArray::number(i) + "]=..\\" + searchFolders[i].toUtf8() + "\\*." + extensions[i].toUtf8() + '\n';
        write(game + QStringLiteral("/System/Unreal.ini"), settings);
        write(game + QStringLiteral("/System/Unreal.exe"), {});
        const QByteArrayList needed = map.needs.packages.chopped(1).split('\n');
        QHash<QByteArray, QList<QList<QByteArray>>> taken; // by package, each object's path below it
        for (const QByteArray &object : map.needs.objects.chopped(1).split('\n')) {
            const QByteArrayList path = object.split('.');
            taken[path.first()].append(path.mid(1));
        }
        for (int i = 0; i < packageCount; ++i) {
            const QByteArray name = i < needed.size() ? needed[i] : "Filler" + QByteArray::number(i);
            const qsizetype place = i % searchFolders.size() == 1 ? 0 : i % searchFolders.size(); // no package among the maps
            // The map's packages need Engine, as real ones do.
            const QList<QByteArray> needs = i < needed.size() && name != "Engine" ? QList<QByteArray>{"Engine"} : QList<QByteArray>{};
            write(game + u'/' + searchFolders[place] + u'/' + QString::fromLatin1(name) + u'.' + extensions[place],
                  packageHolding(taken.value(name, {{"Walls", "Brick"}}), needs));
        }
    }
    Installation installation;
    installation.gameFolder = HostPath(QFile::encodeName(game));
    return installation;
}

// A second game folder beside it whose settings name the same search folders over and over,
// 5,000 entries in all, as a settings file grown by careless tools does.
Installation gameWithRepeatedPaths(const QString &folder)
{
    const QString game = folder + QStringLiteral("/drive_c/UnrealRepeated");
    QByteArray settings = "[Core.System]\n";
    for (int i = 0; i < 5000; ++i) {
        const qsizetype at = i % searchFolders.size();
        settings += "Paths=..\\..\\Unreal\\" + searchFolders[at].toUtf8() + "\\*." + extensions[at].toUtf8() + '\n';
    }
    write(game + QStringLiteral("/System/Unreal.ini"), settings);
    Installation installation;
    installation.gameFolder = HostPath(QFile::encodeName(game));
    return installation;
}

// Whether any two of the ranges read overlap.
bool readTwice(std::vector<FileBytes::Range> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].first + ranges[i - 1].second)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-dependencies")).absolutePath();
    const int runs = argc > 2 ? std::max(3, atoi(argv[2])) : 9;
    const QStringList paths = ensureMaps(folder + QStringLiteral("/drive_c/Unreal/Maps"));
    std::vector<QByteArray> maps;
    for (const QString &path : paths)
        maps.push_back(QFile::encodeName(path));

    FileBytes first(maps.front());
    const MapInfo map = readMapInfo(first, MapReading::WithImports);
    const Installation game = ensureGame(folder, map);

    std::vector<double> indexing;
    for (int run = 0; run < runs; ++run) {
        indexing.push_back(millisecondsFor([&] {
            std::optional<PackageIndex> index = PackageIndex::ofInstallation(game);
            forEachPath(map.needs.packages, [&](QByteArrayView package) { index->find(package); });
        }));
    }

    DependencyCheck check(*PackageIndex::ofInstallation(game));
    const DependencyReport report = check.check(map.needs); // the packages read once: warm
    DependencyCheck repeatedCheck(*PackageIndex::ofInstallation(gameWithRepeatedPaths(folder)));
    if (repeatedCheck.check(map.needs).field() != report.field())
        qFatal("the repeated search paths find other packages");
    std::vector<double> alone, withImports, checked, repeated;
    for (int run = 0; run < runs; ++run) {
        alone.push_back(millisecondsFor([&] {
            for (const QByteArray &path : maps)
                readMapInfoFile(path);
        }));
        withImports.push_back(millisecondsFor([&] {
            for (const QByteArray &path : maps)
                readMapInfoFile(path, MapReading::WithImports);
        }));
        checked.push_back(millisecondsFor([&] {
            for (const QByteArray &path : maps)
                check.check(readMapInfoFile(path, MapReading::WithImports).needs);
        }));
        repeated.push_back(millisecondsFor([&] {
            for (const QByteArray &path : maps)
                repeatedCheck.check(readMapInfoFile(path, MapReading::WithImports).needs);
        }));
    }
    const double a = median(alone), b = median(checked);
    std::printf("%d copies of a real map against %d packages in %lld search folders, warm cache, medians of %d runs:\n",
                int(maps.size()), packageCount, static_cast<long long>(searchFolders.size()), runs);
    std::printf("the real map: %s\n", qPrintable(report.field()));
    std::printf("(a) information alone:            %8.1f ms  1.00x\n", a);
    std::printf("    information with the imports: %8.1f ms  %5.2fx\n", median(withImports), median(withImports) / a);
    std::printf("(b) information and the check:    %8.1f ms  %5.2fx (goal: 1.25x)\n", b, b / a);
    std::printf("(c) the check, its 8 search paths named 5,000 times: %8.1f ms  %5.2fx (b) (goal: 1.1x)\n",
                median(repeated), median(repeated) / b);
    std::printf("package index built, the map's packages found: %.2f ms (goal: 20 ms)\n", median(indexing));
    std::printf("a byte of a map read twice: %s\n", readTwice(first.ranges()) ? "yes" : "no");
    // The list checks its maps as the window's does: one map at a time of its two readers.
    MapChecks checks(GameInstallations({game}, 0));
    QMutex checking;
    windowWhileReading(folder + QStringLiteral("/drive_c"), QStringLiteral("C:\\Unreal\\Maps"), [&](FileListView &view) {
        view.mapInfo().setLoadCheck([&](const QByteArray &hostPath, const PackageNeeds &needs) {
            const QMutexLocker lock(&checking);
            const auto found = checks.check(HostPath(hostPath), needs);
            return found ? found->problem() : QString();
        });
    });
    return 0;
}
