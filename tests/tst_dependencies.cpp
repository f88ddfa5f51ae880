/*
 * Tests how the game's package search is worked out from its settings and how a map's needs are
 * checked against it, each on a real folder tree built with TestTree. GameSettings parses an ini
 * file, PackageIndex::ofInstallation turns an Installation's settings into ordered search folders,
 * and DependencyCheck walks a map's PackageNeeds through that index into a DependencyReport, whose
 * field() and problem() the tests compare. GameInstallations decides which installation holds a
 * map, and the test requires Launcher and MapChecks to reach the same answer. Packages are written
 * as bytes from packageHolding, and the real map comes from realMap.
 */
#include "mapfixture.h"
#include "packagewriter.h"
#include "platform/games/gamesettings.h"
#include "platform/games/installations.h"
#include "platform/mapinfo/bytesource.h"
#include "platform/games/launcher.h"
#include "platform/packages/dependencycheck.h"
#include "testtree.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PackageBytes;

// Whether the game will find what a map needs: its settings, where it looks for packages, and
// the check of a map's packages and theirs in turn.
class TestDependencies : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot fills rows that QtTest feeds, one row at a time, to the slot of the same
    // name without the suffix.
    void oneAnswerToWhichInstallation_data();
    void oneAnswerToWhichInstallation();
    void settings_data();
    void settings();
    void packageIndex_data();
    void packageIndex();
    void repeatedPathsAreSearchedOnce();
    void check_data();
    void check();
    void realMapNeedsFourteenPackages();
    void mapsAreCheckedInTheInstallationThatHoldsThem();
    void hostileSettingsAndPackages_data();
    void hostileSettingsAndPackages();
};

using Packages = QList<QPair<QString, QByteArray>>; // a file below the game folder, its bytes
// Lets PackageNeeds serve as a column type in check_data and be read back with QFETCH; addColumn
// needs a registered metatype.
Q_DECLARE_METATYPE(PackageNeeds)

namespace {

// A map needing the packages given, and taking the objects given ("GenFX.Effects.Flare3") from
// them.
PackageNeeds mapNeeds(const QByteArrayList &packages, const QByteArrayList &objects = {})
{
    // Each name is followed by '\n', so {"Botpack", "Relics"} gives "Botpack\nRelics\n", the form
    // realMapNeedsFourteenPackages reads back with chopped(1).split('\n').
    PackageNeeds needs;
    for (const QByteArray &package : packages)
        needs.packages += package + '\n';
    for (const QByteArray &object : objects)
        needs.objects += object + '\n';
    return needs;
}

// A Windows installation of the game in a Wine prefix below the tree: drive C: is drive_c,
// the game is C:\Unreal, its settings System/Unreal.ini.
struct Game
{
    // Unreal.exe in System marks the folder as a game. The c: link is relative to dosdevices, so
    // C:\Extra resolves to prefix/drive_c/Extra, as the absolute-path row of packageIndex expects.
    explicit Game(const TestTree &tree)
    {
        tree.file("prefix/drive_c/Unreal/System/Unreal.exe");
        tree.folder("prefix/dosdevices");
        tree.link("prefix/dosdevices/c:", "../drive_c");
        installation.source = Installation::Source::WinePrefix;
        installation.prefix = HostPath(QFile::encodeName(tree.path("prefix")));
        // The game folder is built from the prefix, so it stays below it; mapsFolder is left
        // unset.
        installation.gameFolder = installation.prefix / "drive_c/Unreal";
    }
    Installation installation;
};

// The four search folders, numbered and written with backslashes. hostileSettingsAndPackages drops
// the first 14 bytes, "[Core.System]\n", to put its own paths ahead of these in the same section.
const QByteArray standardPaths = "[Core.System]\nPaths[0]=..\\System\\*.u\nPaths[1]=..\\Maps\\*.unr\n"
                                 "Paths[2]=..\\Textures\\*.utx\nPaths[3]=..\\Sounds\\*.uax\n";

} // namespace

void TestDependencies::oneAnswerToWhichInstallation_data()
{
    QTest::addColumn<QString>("map");
    // Only the holder's game folder is compared, as bytes of its path below the tree.
    QTest::addColumn<QString>("holder"); // its game folder below the tree; empty: none holds it

    QTest::newRow("in a game folder found") << "prefix/drive_c/Unreal/Maps/DM-A.unr" << "prefix/drive_c/Unreal";
    QTest::newRow("in a subfolder") << "prefix/drive_c/Unreal/Maps/UPak/DM-B.unr" << "prefix/drive_c/Unreal";
    // links/maps points at Unreal's Maps, so the holder must be judged from the folder the link
    // reaches, not from the path as written.
    QTest::newRow("reached through a link") << "links/maps/DM-A.unr" << "prefix/drive_c/Unreal";
    // Inner lies within Unreal's own folder; the innermost game folder is the one expected.
    QTest::newRow("nested in another") << "prefix/drive_c/Unreal/Mods/Inner/Maps/DM-C.unr" << "prefix/drive_c/Unreal/Mods/Inner";
    QTest::newRow("side by side") << "prefix/drive_c/UnrealGold/Maps/DM-D.unr" << "prefix/drive_c/UnrealGold";
    // Typed has no program and is not among the installations passed in; its settings file alone
    // must mark it.
    QTest::newRow("by its layout, under Wine") << "prefix/drive_c/Typed/Maps/Extra/DM-E.unr" << "prefix/drive_c/Typed";
    QTest::newRow("by its layout, native") << "native/Maps/DM-F.unr" << "native";
    // No game holds this map; the launcher and the check are then expected to fall back to the
    // first game.
    QTest::newRow("outside every game folder") << "Elsewhere/DM-G.unr" << "";
}

// Which installation holds a map is answered once, by one object: the launcher starts it, and
// the load check checks the map in it (each installation has a package of its own, which only a
// check there finds).
void TestDependencies::oneAnswerToWhichInstallation()
{
    QFETCH(QString, map);
    QFETCH(QString, holder);
    TestTree tree;
    tree.folder("prefix/dosdevices");
    tree.link("prefix/dosdevices/c:", "../drive_c");
    QList<Installation> found;
    // Only these three are passed in as found; Typed and native must be recognised from their
    // layout alone.
    for (const QString &game : QStringList{"prefix/drive_c/Unreal", "prefix/drive_c/Unreal/Mods/Inner", "prefix/drive_c/UnrealGold"}) {
        tree.file(game + "/System/Unreal.exe");
        tree.folder(game + "/Maps");
        Installation installation;
        installation.prefix = HostPath(QFile::encodeName(tree.path("prefix")));
        installation.gameFolder = HostPath(QFile::encodeName(tree.path(game)));
        installation.mapsFolder = installation.gameFolder / "Maps";
        found << installation;
    }
    tree.file("prefix/drive_c/Typed/System/Unreal.ini", standardPaths); // no program: known by its settings
    tree.folder("prefix/drive_c/Typed/Maps/Extra");
    tree.folder("native/Maps");
    tree.file("native/System/UnrealLinux.bin", "#!/bin/sh\n");
    // The native program is made executable for its owner, next to its UnrealLinux.ini, as a
    // native layout.
    QFile::setPermissions(tree.path("native/System/UnrealLinux.bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tree.file("native/System/UnrealLinux.ini", standardPaths);
    tree.link("links/maps", tree.path("prefix/drive_c/Unreal/Maps"));
    tree.folder("Elsewhere");
    const QStringList games{"prefix/drive_c/Unreal", "prefix/drive_c/Unreal/Mods/Inner", "prefix/drive_c/UnrealGold",
                            "prefix/drive_c/Typed", "native"};
    // Unreal.ini is written only where none exists, so Typed keeps its own, and native relies on
    // UnrealLinux.ini instead.
    for (const QString &game : games) {
        if (!QFile::exists(tree.path(game + "/System/Unreal.ini")) && !game.startsWith(u"native"))
            tree.file(game + "/System/Unreal.ini", standardPaths);
        // Each game gets a package of its own, named by its index in games: Own0 for Unreal
        // through Own4 for native. A check that finds OwnN therefore ran in that game.
        tree.file(game + "/System/Own" + QString::number(games.indexOf(game)) + ".u", packageHolding({}));
    }
    tree.file(map);

    // The second argument names the start-up game by index; here the first, which is the fallback
    // for a map no game holds.
    const GameInstallations installations(found, 0);
    const HostPath mapPath(QFile::encodeName(tree.path(map)));
    const Installation *held = installations.holding(mapPath);
    QCOMPARE(held ? held->gameFolder.bytes() : QByteArray(), holder.isEmpty() ? QByteArray() : QFile::encodeName(tree.path(holder)));
    const QString expected = holder.isEmpty() ? games.first() : holder;

    Launcher launcher(HostEnvironment(), installations.winePrefix());
    launcher.setGames(installations, [&mapPath] { return mapPath.parent(); });
    QCOMPARE(launcher.installationToStart()->gameFolder.bytes(), QFile::encodeName(tree.path(expected)));
    // Compared as pointers: the launcher must hand back the very installation that
    // GameInstallations chose, not an equal copy.
    QCOMPARE(installations.forShownFolder(mapPath.parent()), launcher.installationToStart());

    MapChecks checks(installations);
    const QByteArray own = "Own" + QByteArray::number(games.indexOf(expected));
    // The needs name only the expected game's own package, so "ok" proves the check ran in that
    // installation.
    const std::optional<DependencyReport> report = checks.check(mapPath, {own, {}});
    QVERIFY(report);
    QCOMPARE(report->field(), QStringLiteral("ok"));
}

void TestDependencies::settings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("paths");
    QTest::addColumn<QByteArray>("cachePath");

    // Numbered entries come back in the order of their numbers, whatever their order in the file.
    QTest::newRow("numbered, in the order of their numbers")
        << QByteArray("[Core.System]\nPaths[1]=b\nPaths[0]=a\nPaths[2]=c\n") << QByteArrayList{"a", "b", "c"} << QByteArray();
    QTest::newRow("repeated, in the file's order") << QByteArray("[Core.System]\nPaths=b\nPaths=a\n") << QByteArrayList{"b", "a"}
                                                   << QByteArray();
    QTest::newRow("sections and keys in any case, CRLF, a BOM")
        << QByteArray("\xEF\xBB\xBF[core.system]\r\npaths[0]=..\\System\\*.u\r\nCACHEPATH=..\\Cache\r\n")
        << QByteArrayList{"..\\System\\*.u"} << QByteArray("..\\Cache");
    QTest::newRow("the last value counts; comments and other sections pass")
        << QByteArray("; note\n[Core.System]\nCachePath=one\n[Engine.Engine]\nCachePath=other\nPaths=x\n[Core.System]\nCachePath=two\n")
        << QByteArrayList() << QByteArray("two");
    QTest::newRow("a number written twice: the later")
        << QByteArray("[Core.System]\nPaths[0]=old\nPaths[0]=new\n") << QByteArrayList{"new"} << QByteArray();
    // As the game saves it when a value holds a character beyond one byte.
    const QString wide = QStringLiteral("[URL]\r\nName=Zo\u00EB \u03A9\r\n[Core.System]\r\nPaths[0]=..\\System\\*.u\r\n"
                                        "Paths[1]=..\\Textures\\*.utx\r\nCachePath=..\\Cache\r\n");
    // The string's UTF-16 units are copied as they sit in memory after the FF FE mark; Ω lies
    // beyond one byte, as the comment above requires.
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2)
        << QByteArrayList{"..\\System\\*.u", "..\\Textures\\*.utx"} << QByteArray("..\\Cache");
    // Past the two-byte mark, 45 bytes remain, which is not a whole number of UTF-16 units, so the
    // parse is expected to yield no values at all.
    QTest::newRow("UTF-16 of an odd length holds nothing")
        << QByteArray("\xFF\xFE[\0C\0o\0r\0e\0.\0S\0y\0s\0t\0e\0m\0]\0\n\0P\0a\0t\0h\0s\0=\0a\0\n", 47) << QByteArrayList()
        << QByteArray();
}

void TestDependencies::settings()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, paths);
    QFETCH(QByteArray, cachePath);
    // list() returns every value of a key in order; value() returns the last one, or an empty
    // array when the key is absent.
    const GameSettings settings = GameSettings::parse(text);
    QCOMPARE(settings.list("Core.System", "Paths"), paths);
    QCOMPARE(settings.value("Core.System", "CachePath"), cachePath);
}

// Rows test the extension from the path's wildcard, case-blind names, folder order, Default.ini as
// a fallback, and the cache with its index.
void TestDependencies::packageIndex_data()
{
    QTest::addColumn<QByteArray>("settingsFile"); // below System
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("files");       // below the game folder, or C: for "C:/"
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("found");           // below the game folder; empty: none

    QTest::newRow("numbered paths") << QByteArray("Unreal.ini") << standardPaths << QStringList{"Textures/city.utx"}
                                    << QByteArray("city") << "Textures/city.utx";
    QTest::newRow("repeated paths with /") << QByteArray("Unreal.ini")
                                           << QByteArray("[Core.System]\nPaths=../System/*.u\nPaths=../Textures/*.utx\n")
                                           << QStringList{"Textures/city.utx"} << QByteArray("city") << "Textures/city.utx";
    QTest::newRow("only the path's extension") << QByteArray("Unreal.ini") << standardPaths << QStringList{"Textures/city.u"}
                                               << QByteArray("city") << "";
    QTest::newRow("names in another case") << QByteArray("Unreal.ini") << standardPaths << QStringList{"textures/CITY.UTX"}
                                           << QByteArray("City") << "textures/CITY.UTX";
    QTest::newRow("the first folder in the order wins")
        << QByteArray("Unreal.ini") << QByteArray("[Core.System]\nPaths[0]=..\\Textures\\*.utx\nPaths[1]=..\\Maps\\*.utx\n")
        << QStringList{"Maps/city.utx", "Textures/city.utx"} << QByteArray("city") << "Textures/city.utx";
    QTest::newRow("an absolute path through the prefix's drive")
        << QByteArray("Unreal.ini") << QByteArray("[Core.System]\nPaths[0]=C:\\Extra\\*.utx\n") << QStringList{"C:/Extra/city.utx"}
        << QByteArray("city") << "C:/Extra/city.utx";
    QTest::newRow("without Unreal.ini, Default.ini") << QByteArray("Default.ini") << standardPaths
                                                     << QStringList{"Sounds/AmbCity.uax"} << QByteArray("ambcity") << "Sounds/AmbCity.uax";
    // CachePath and CacheExt land in the [Core.System] section, since standardPaths ends inside
    // it.
    const QByteArray cached = standardPaths + "CachePath=..\\Cache\nCacheExt=.uxx\n";
    QTest::newRow("the cache first") << QByteArray("Unreal.ini") << cached
                                     << QStringList{"Cache/ABC123.uxx", "Cache/cache.ini", "Textures/city.utx"} << QByteArray("city")
                                     << "Cache/ABC123.uxx";
    // NoCacheSearch=True passes over the cache, so the ordinary Textures file answers even though
    // the cache holds a match.
    QTest::newRow("the cache not searched") << QByteArray("Unreal.ini") << QByteArray(cached + "NoCacheSearch=True\n")
                                            << QStringList{"Cache/ABC123.uxx", "Cache/cache.ini", "Textures/city.utx"}
                                            << QByteArray("city") << "Textures/city.utx";
}

void TestDependencies::packageIndex()
{
    QFETCH(QByteArray, settingsFile);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, files);
    QFETCH(QByteArray, package);
    QFETCH(QString, found);
    TestTree tree;
    const Game game(tree);
    // "C:/Extra/city.utx" maps to prefix/drive_c/Extra/city.utx; every other file goes below the
    // game folder.
    const auto place = [&tree](const QString &file) {
        return file.startsWith(u"C:/") ? tree.path("prefix/drive_c/" + file.mid(3)) : tree.path("prefix/drive_c/Unreal/" + file);
    };
    tree.file("prefix/drive_c/Unreal/System/" + QString::fromLatin1(settingsFile), settings);
    for (const QString &file : files) {
        QDir().mkpath(QFileInfo(place(file)).absolutePath());
        // The files are left empty: each row's answer rests on names and folders alone.
        QFile empty(place(file));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    // cache.ini maps ABC123 to city, which is how the hashed file Cache/ABC123.uxx answers for
    // city.
    if (files.contains(u"Cache/cache.ini"))
        tree.file("prefix/drive_c/Unreal/Cache/cache.ini", "[Cache]\nABC123=city\n");
    std::optional<PackageIndex> index = PackageIndex::ofInstallation(game.installation);
    QVERIFY(index);
    const auto file = index->find(package);
    QCOMPARE(bool(file), !found.isEmpty());
    if (file)
        QVERIFY2(file->sameFileAs(HostPath::fromText(place(found))), file->bytes().constData());
}

// A folder named again for the same kind, in any spelling that reaches it, is searched once.
void TestDependencies::repeatedPathsAreSearchedOnce()
{
    TestTree tree;
    const Game game(tree);
    QByteArray settings = "[Core.System]\n";
    for (int i = 0; i < 5000; ++i)
        settings += i % 2 ? "Paths=..\\Textures\\*.utx\n" : "Paths=../textures/./*.UTX\n";
    settings += "Paths=..\\System\\*.u\nPaths=..\\Textures\\*.u\n";
    tree.file("prefix/drive_c/Unreal/System/Unreal.ini", settings);
    tree.file("prefix/drive_c/Unreal/Textures/GenFX.utx", packageHolding({{"Flare3"}}));
    std::optional<PackageIndex> index = PackageIndex::ofInstallation(game.installation);
    QVERIFY(index);
    QStringList searched;
    for (const PackageIndex::SearchPath &path : index->searchPaths())
        searched << QFileInfo(QFile::decodeName(path.folder.bytes())).fileName() + QStringLiteral(" *.") + QString::fromLatin1(path.extension);
    QCOMPARE(searched, (QStringList{"Textures *.utx", "System *.u", "Textures *.u"}));
    QVERIFY(index->find("GenFX"));
}

// field is the short form; problem is the wording shown in the tip. The second list given to
// packageHolding names the packages that package needs, as these rows' fields show.
void TestDependencies::check_data()
{
    QTest::addColumn<Packages>("packages");
    QTest::addColumn<PackageNeeds>("needs");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("problem"); // as the tip tells it

    QTest::newRow("all found") << Packages{{"System/Engine.u", packageHolding({{"Brush"}})}}
                               << mapNeeds({"Engine"}, {"Engine.Brush"}) << "ok" << "";
    QTest::newRow("a package missing") << Packages{} << mapNeeds({"Botpack"}) << "needs Botpack" << "needs Botpack";
    QTest::newRow("a package its package needs")
        << Packages{{"System/MonsterHunt.u", packageHolding({}, {"Botpack"})}} << mapNeeds({"MonsterHunt"}) << "needs Botpack<-MonsterHunt" << "needs Botpack (needed by MonsterHunt)";
    // A needs B, and B needs A and C. The loop between them must end, and only C is reported,
    // needed by B.
    QTest::newRow("a circle of two ends") << Packages{{"System/A.u", packageHolding({}, {"B"})}, {"System/B.u", packageHolding({}, {"A", "C"})}}
                                          << mapNeeds({"A"}) << "needs C<-B" << "needs C (needed by B)";
    QTest::newRow("an object its package lacks")
        << Packages{{"Textures/GenFX.utx", packageHolding({{"Effects", "Flare2"}})}}
        << mapNeeds({"GenFX"}, {"GenFX.Effects.Flare3", "GenFX.Effects.Flare2"}) << "lacks GenFX.Effects.Flare3" << "lacks GenFX.Effects.Flare3";
    // Groups form part of an object's path, so Other.Flare3 does not satisfy Effects.Flare3.
    QTest::newRow("a group is part of the object's path")
        << Packages{{"Textures/GenFX.utx", packageHolding({{"Other", "Flare3"}})}}
        << mapNeeds({"GenFX"}, {"GenFX.Effects.Flare3"}) << "lacks GenFX.Effects.Flare3" << "lacks GenFX.Effects.Flare3";
    QTest::newRow("troubles of two kinds")
        << Packages{{"Textures/GenFX.utx", packageHolding({{"Effects", "Flare2"}})}}
        << mapNeeds({"Botpack", "GenFX", "Relics"}, {"GenFX.Effects.Flare3"}) << "needs Botpack Relics; lacks GenFX.Effects.Flare3"
        << "needs Botpack, Relics; lacks GenFX.Effects.Flare3";
    QTest::newRow("a damaged package") << Packages{{"Textures/city.utx", QByteArray("not a package at all, though named one")}}
                                       << mapNeeds({"city"}) << "damaged city" << "damaged package city";
    // The game loads the first file of a name in its search order: a later one matters only
    // where it holds what the first lacks.
    QTest::newRow("a name with two extensions, the first holding all")
        << Packages{{"System/GenFX.u", packageHolding({{"Effects", "Flare3"}})}, {"Textures/GenFX.utx", packageHolding({{"Effects", "Flare3"}})}}
        << mapNeeds({"GenFX"}, {"GenFX.Effects.Flare3"}) << "ok" << "";
    // System comes before Textures in standardPaths, so GenFX.u is loaded first; Flare3 is
    // reported lacking even though GenFX.utx holds it.
    QTest::newRow("a name with two extensions, the second holding what the first lacks")
        << Packages{{"System/GenFX.u", packageHolding({{"Effects", "Flare2"}})}, {"Textures/GenFX.utx", packageHolding({{"Effects", "Flare3"}})}}
        << mapNeeds({"GenFX"}, {"GenFX.Effects.Flare3", "GenFX.Effects.Flare2"}) << "lacks GenFX.Effects.Flare3"
        << "lacks GenFX.Effects.Flare3 (GenFX.u comes first)";
    QTest::newRow("a name with two extensions, neither holding it")
        << Packages{{"System/GenFX.u", packageHolding({{"Effects", "Flare2"}})}, {"Textures/GenFX.utx", packageHolding({{"Effects", "Flare1"}})}}
        << mapNeeds({"GenFX"}, {"GenFX.Effects.Flare3"}) << "lacks GenFX.Effects.Flare3" << "lacks GenFX.Effects.Flare3";
}

void TestDependencies::check()
{
    QFETCH(Packages, packages);
    QFETCH(PackageNeeds, needs);
    QFETCH(QString, field);
    QFETCH(QString, problem);
    TestTree tree;
    const Game game(tree);
    tree.file("prefix/drive_c/Unreal/System/Unreal.ini", standardPaths);
    for (const auto &[file, bytes] : packages)
        tree.file("prefix/drive_c/Unreal/" + file, bytes);
    // The settings file is written first, so ofInstallation is expected to yield an index here.
    DependencyCheck check(*PackageIndex::ofInstallation(game.installation));
    const DependencyReport report = check.check(needs);
    QCOMPARE(report.field(), field);
    QCOMPARE(report.problem(), problem);
}

// The real map needs fourteen packages. An installation holds some of them, with the objects
// the map takes from them but one: the check names the rest, and the one lacking.
void TestDependencies::realMapNeedsFourteenPackages()
{
    MemoryBytes map(realMap());
    const MapInfo info = readMapInfo(map, MapReading::WithImports);
    QVERIFY(info.readable);
    // needs.packages ends in '\n', so chopped(1) drops it before splitting; otherwise the list
    // would gain an empty last name.
    const QByteArrayList needed = info.needs.packages.chopped(1).split('\n');
    QHash<QByteArray, QList<QList<QByteArray>>> taken; // by package, each object's path below it
    for (const QByteArray &object : info.needs.objects.chopped(1).split('\n')) {
        const QByteArrayList path = object.split('.');
        // An object "Pkg.Group.Name" is filed under Pkg, with ["Group", "Name"] as its path below
        // it.
        taken[path.first()].append(path.mid(1));
    }
    QCOMPARE(needed, (QByteArrayList{"Engine", "Slums", "city", "NaliCast", "AmbCity", "UnrealShare", "UTtech1", "Soccer",
                                     "GenFX", "SkyBox", "SoccerScores", "Scripted", "genfluid", "Course"}));

    TestTree tree;
    const Game game(tree);
    tree.file("prefix/drive_c/Unreal/System/Unreal.ini", standardPaths);
    tree.file("prefix/drive_c/Unreal/System/Engine.u", packageHolding(taken.value("Engine")));
    tree.file("prefix/drive_c/Unreal/System/UnrealShare.u", packageHolding(taken.value("UnrealShare")));
    tree.file("prefix/drive_c/Unreal/Sounds/AmbCity.uax", packageHolding(taken.value("AmbCity")));
    QList<QList<QByteArray>> slums = taken.value("Slums");
    // Slums receives all but its last object, so exactly one object is reported lacking.
    const QList<QByteArray> left = slums.takeLast();
    tree.file("prefix/drive_c/Unreal/Textures/Slums.utx", packageHolding(slums));
    DependencyCheck check(*PackageIndex::ofInstallation(game.installation));
    const DependencyReport report = check.check(info.needs);
    QByteArrayList missing;
    for (const DependencyReport::Missing &package : report.missing) {
        // All fourteen are named by the map itself, so none is needed through another package.
        QVERIFY(package.neededBy.isEmpty());
        missing << package.package;
    }
    // These are the map's list in its own order, less the four packages written above.
    QCOMPARE(missing, (QByteArrayList{"city", "NaliCast", "UTtech1", "Soccer", "GenFX", "SkyBox", "SoccerScores", "Scripted",
                                      "genfluid", "Course"}));
    QCOMPARE(report.lacking, (QList<DependencyReport::Lacking>{{"Slums." + left.join('.'), {}}}));
    QVERIFY(report.damaged.isEmpty());
}

// A map in a game's folder is checked there; one elsewhere against the start-up game; a game
// without a settings file tells nothing, for where it looks is not known.
void TestDependencies::mapsAreCheckedInTheInstallationThatHoldsThem()
{
    TestTree tree;
    const Game game(tree);
    tree.file("prefix/drive_c/Unreal/System/Unreal.ini", standardPaths);
    tree.file("prefix/drive_c/Unreal/Maps/DM-Here.unr");
    tree.file("Elsewhere/DM-There.unr");
    // bare has a program but no settings file, so where it searches is unknown.
    Installation bare;
    bare.gameFolder = HostPath(QFile::encodeName(tree.path("Bare")));
    tree.file("Bare/System/Unreal.exe");
    tree.file("Bare/Maps/DM-Bare.unr");
    const PackageNeeds needs = mapNeeds({"Botpack"});
    const auto field = [&needs](MapChecks &checks, const QString &map) {
        const auto report = checks.check(HostPath::fromText(map), needs);
        return report ? report->field() : QStringLiteral("unknown");
    };
    // The start-up game is index 1, the full game. A map in Elsewhere is checked there, but
    // DM-Bare lies in bare's folder and is checked in bare, which tells nothing.
    MapChecks startingWithTheGame(GameInstallations({bare, game.installation}, 1));
    QCOMPARE(field(startingWithTheGame, tree.path("prefix/drive_c/Unreal/Maps/DM-Here.unr")), QStringLiteral("needs Botpack"));
    QCOMPARE(field(startingWithTheGame, tree.path("Elsewhere/DM-There.unr")), QStringLiteral("needs Botpack"));
    QCOMPARE(field(startingWithTheGame, tree.path("Bare/Maps/DM-Bare.unr")), QStringLiteral("unknown"));
    // With no installation at all, even a map outside every game folder gives no report.
    MapChecks withoutAGame{GameInstallations()};
    QCOMPARE(field(withoutAGame, tree.path("Elsewhere/DM-There.unr")), QStringLiteral("unknown"));
}

// Each value selects a trap that is built in the tree before the check runs.
enum class Hostile { RootPath, LinkLoop, FifoFolder, FifoPackage, ManyFiles, HugeTables };
Q_DECLARE_METATYPE(Hostile)

void TestDependencies::hostileSettingsAndPackages_data()
{
    QTest::addColumn<Hostile>("hostile");
    // These paths come ahead of the standard ones, so the trap is met before Textures.
    QTest::addColumn<QByteArray>("paths"); // added to the standard ones, first
    QTest::addColumn<QString>("field");    // for a map needing city and taking city.Wall

    QTest::newRow("a path at /") << Hostile::RootPath << QByteArray("Paths=/*.utx\n") << "needs city";
    QTest::newRow("a path at a loop of links") << Hostile::LinkLoop << QByteArray("Paths=..\\Loop\\*.utx\n") << "needs city";
    QTest::newRow("a path at a FIFO") << Hostile::FifoFolder << QByteArray("Paths=..\\Fifo\\*.utx\n") << "needs city";
    QTest::newRow("a FIFO named like the package") << Hostile::FifoPackage << QByteArray() << "needs city";
    // City.utx is found among t0.utx through t99999.utx despite its capital letter, so the map's
    // needs are met.
    QTest::newRow("a folder of 100,000 files") << Hostile::ManyFiles << QByteArray("Paths=..\\Many\\*.utx\n") << "ok";
    // Per the row's name, the header claims 1<<20 = 1,048,576 names in a file grown to 100 GiB.
    // The package is still found, but Wall must come back as lacking.
    QTest::newRow("a package claiming a million names in 100 GB") << Hostile::HugeTables << QByteArray() << "lacks city.Wall";
}

void TestDependencies::hostileSettingsAndPackages()
{
    QFETCH(Hostile, hostile);
    QFETCH(QByteArray, paths);
    QFETCH(QString, field);
    TestTree tree;
    const Game game(tree);
    // With no hostile paths, the file is exactly standardPaths.
    tree.file("prefix/drive_c/Unreal/System/Unreal.ini", "[Core.System]\n" + paths + standardPaths.mid(14));
    const QString folder = QStringLiteral("prefix/drive_c/Unreal/");
    switch (hostile) {
    case Hostile::RootPath:
        break;
    case Hostile::LinkLoop:
        tree.link(folder + "Loop", tree.path(folder + "Loop"));
        break;
    case Hostile::FifoFolder:
        // mkfifo returns 0 on success; any other result fails the row before the check runs.
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path(folder + "Fifo")).constData(), 0600), 0);
        break;
    case Hostile::FifoPackage:
        tree.folder(folder + "Textures");
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path(folder + "Textures/city.utx")).constData(), 0600), 0);
        break;
    case Hostile::ManyFiles: {
        tree.folder(folder + "Many");
        const QByteArray many = QFile::encodeName(tree.path(folder + "Many/"));
        for (int i = 0; i < 100000; ++i)
            ::close(::open(QByteArray(many + "t" + QByteArray::number(i) + ".utx").constData(), O_CREAT | O_WRONLY, 0644));
        tree.file(folder + "Many/City.utx", packageHolding({{"Wall"}}));
        break;
    }
    case Hostile::HugeTables: {
        QByteArray bytes = packageHolding({{"Wall"}});
        // i32 gives the four bytes written: 1<<20 at offset 12, and the package's own length at
        // offset 16.
        bytes.replace(12, 4, i32(1 << 20));
        bytes.replace(16, 4, i32(qint32(bytes.size())));
        tree.file(folder + "Textures/city.utx", bytes);
        // truncate extends the file to qint64(100) << 30 = 107,374,182,400 bytes; the added part
        // reads as zeros without taking disk space.
        QCOMPARE(::truncate(QFile::encodeName(tree.path(folder + "Textures/city.utx")).constData(), qint64(100) << 30), 0);
        break;
    }
    }
    // Opening a FIFO for reading waits for a writer, so the FIFO rows only finish if the index and
    // the check never read from one.
    DependencyCheck check(*PackageIndex::ofInstallation(game.installation));
    QCOMPARE(check.check(mapNeeds({"city"}, {"city.Wall"})).field(), field);
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDependencies)
#include "tst_dependencies.moc"
