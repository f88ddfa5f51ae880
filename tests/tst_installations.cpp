#include "platform/drivetable.h"
#include "platform/installations.h"
#include "platform/keyvalues.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "testtree.h"

#include <QTest>

using Source = Installation::Source;
Q_DECLARE_METATYPE(Installation::Source)

namespace {

// A made-up home with the game where one launcher keeps it. Every program that could start the
// game is a stub that records its arguments (one per line), its working folder and its Wine
// prefix.
class Home
{
public:
    QString path(const QString &relative = {}) const { return m_tree.path(relative); }

    void file(const QString &relative, const QByteArray &content = {}) const { m_tree.file(relative, content); }

    void stub(const QString &relative) const
    {
        m_tree.file(relative, QStringLiteral("#!/bin/sh\nout='%1'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.args\"\n"
                                             "pwd > \"$out.cwd\"\nprintf '%s' \"$WINEPREFIX$STEAM_COMPAT_DATA_PATH\" > \"$out.prefix\"\n")
                                  .arg(path(QStringLiteral("record")))
                                  .toUtf8());
        QFile::setPermissions(path(relative), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    // A prefix as Wine makes it: drive_c, the registry, and drives C: and Z:.
    void prefix(const QString &relative, const QByteArray &registry = "WINE REGISTRY Version 2\n") const
    {
        m_tree.file(relative + QStringLiteral("/system.reg"), registry);
        m_tree.folder(relative + QStringLiteral("/drive_c"));
        m_tree.link(relative + QStringLiteral("/dosdevices/c:"), QStringLiteral("../drive_c"));
        m_tree.link(relative + QStringLiteral("/dosdevices/z:"), QStringLiteral("/"));
    }

    void windowsGame(const QString &folder) const
    {
        file(folder + QStringLiteral("/System/Unreal.exe"));
        file(folder + QStringLiteral("/Maps/DM-Deck16.unr"));
    }

    QStringList recorded(const QString &what) const
    {
        QFile file(path(QStringLiteral("record.") + what));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    TestTree m_tree;
};

enum class Setup {
    CommunityPrefix, GoldCdPrefix, Lutris, Bottles, HeroicWine, HeroicProton, Steam, Native,
    PrefixWithoutRegistry, MalformedFilesOnly, FlatpakSteam
};

const QByteArray registeredHandler = "WINE REGISTRY Version 2\n\n"
                                     "[Software\\\\Classes\\\\unreal\\\\shell\\\\open\\\\command] 1700000000\n"
                                     "@=\"\\\"C:\\\\Unreal\\\\System\\\\Unreal.exe\\\" \\\"%1\\\"\"\n\n"
                                     "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal Gold] 1700000000\n"
                                     "\"Folder\"=\"C:\\\\Unreal\"\n\n";
const QByteArray goldCdRegistry = "WINE REGISTRY Version 2\n\n"
                                  "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1700000000\n"
                                  "#time=1d9\n\"Folder\"=\"C:\\\\UnrealGold\"\n\"Version\"=\"226\"\n\n";

void build(Setup setup, const Home &home)
{
    switch (setup) {
    case Setup::CommunityPrefix:
        home.prefix(".wine", registeredHandler);
        home.windowsGame(".wine/drive_c/Unreal");
        break;
    case Setup::GoldCdPrefix:
        home.prefix(".wine", goldCdRegistry);
        home.windowsGame(".wine/drive_c/UnrealGold");
        break;
    case Setup::Lutris:
        home.prefix("Games/unreal-gold");
        home.windowsGame("Games/unreal-gold/drive_c/Unreal Gold");
        home.stub(".local/share/lutris/runners/wine/lutris-7.2-2-x86_64/bin/wine");
        home.file(".local/share/lutris/games/unreal-gold-1700000000.yml",
                  "game:\n  exe: " + home.path("Games/unreal-gold/drive_c/Unreal Gold/System/Unreal.exe").toUtf8()
                      + "\n  prefix: " + home.path("Games/unreal-gold").toUtf8()
                      + "\ngame_slug: unreal-gold\nname: Unreal Gold\nrunner: wine\nwine:\n  version: lutris-7.2-2-x86_64\n");
        home.file(".local/share/lutris/games/broken.yml", "game: [exe: {\n");
        break;
    case Setup::Bottles:
        home.prefix(".local/share/bottles/bottles/Games");
        home.windowsGame(".local/share/bottles/bottles/Games/drive_c/Unreal");
        home.file(".local/share/bottles/bottles/Games/bottle.yml", "Name: Games\nRunner: soda-7.0-9\nArch: win64\n");
        home.stub(".local/share/bottles/runners/soda-7.0-9/bin/wine");
        break;
    case Setup::HeroicWine:
    case Setup::HeroicProton: {
        const bool proton = setup == Setup::HeroicProton;
        home.windowsGame("Games/Heroic/Unreal Gold");
        const QString prefix = QStringLiteral("Games/Heroic/Prefixes/default/Unreal Gold");
        home.prefix(proton ? prefix + QStringLiteral("/pfx") : prefix);
        home.stub(".config/heroic/tools/wine/bin/runner");
        home.file(".config/heroic/gog_store/installed.json",
                  "{\"installed\": [{\"appName\": \"1207658691\", \"platform\": \"windows\", \"install_path\": \""
                      + home.path("Games/Heroic/Unreal Gold").toUtf8() + "\"}]}");
        home.file(".config/heroic/GamesConfig/1207658691.json",
                  "{\"1207658691\": {\"winePrefix\": \"" + home.path(prefix).toUtf8()
                      + "\", \"wineVersion\": {\"bin\": \"" + home.path(".config/heroic/tools/wine/bin/runner").toUtf8()
                      + "\", \"name\": \"Runner\", \"type\": \"" + (proton ? "proton" : "wine") + "\"}}}");
        home.file(".config/heroic/GamesConfig/broken.json", "{\"broken\": ");
        break;
    }
    case Setup::Steam:
    case Setup::FlatpakSteam: {
        const QString root = setup == Setup::Steam ? QStringLiteral(".local/share/Steam")
                                                   : QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam");
        home.file(root + QStringLiteral("/steamapps/libraryfolders.vdf"),
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home.path(root).toUtf8()
                      + "\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + home.path("Library").toUtf8()
                      + "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"13250\"\t\t\"412233920\"\n\t\t}\n\t}\n}\n");
        home.windowsGame("Library/steamapps/common/Unreal Gold");
        home.prefix("Library/steamapps/compatdata/13250/pfx");
        break;
    }
    case Setup::Native:
        home.file(".local/share/OldUnreal/UnrealGold/Maps/DM-Deck16.unr");
        home.stub(".local/share/OldUnreal/UnrealGold/System64/unreal-bin-amd64");
        break;
    case Setup::PrefixWithoutRegistry:
        home.prefix(".wine");
        QFile::remove(home.path(".wine/system.reg"));
        home.windowsGame(".wine/drive_c/Unreal");
        break;
    case Setup::MalformedFilesOnly:
        home.file(".local/share/lutris/games/broken.yml", "\t- : : [\n");
        home.file(".config/heroic/gog_store/installed.json", "not json");
        home.file(".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" ");
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Setup)

// Finding the game where Linux players keep it, and starting it there.
class TestInstallations : public QObject
{
    Q_OBJECT
private slots:
    void findsAndStartsEachSetup_data();
    void findsAndStartsEachSetup();
    void driveTableReachesTheMaps();
    void keyValues_data();
    void keyValues();
};

void TestInstallations::findsAndStartsEachSetup_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("found");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("arguments");   // as the stub records them; GAME is the game folder
    QTest::addColumn<QString>("workingFolder");   // below the game folder

    const QString address = QStringLiteral("unreal://DM-Deck16.unr");
    const QStringList wineStart{"start", "/min", address};
    QTest::newRow("plain prefix, community installer, handler registered")
        << Setup::CommunityPrefix << true << Source::WinePrefix << ".wine/drive_c/Unreal" << ".wine" << wineStart << "";
    QTest::newRow("plain prefix, Gold CD, no handler")
        << Setup::GoldCdPrefix << true << Source::WinePrefix << ".wine/drive_c/UnrealGold" << ".wine"
        << QStringList{"GAME/System/Unreal.exe", address} << "System";
    QTest::newRow("Lutris") << Setup::Lutris << true << Source::Lutris << "Games/unreal-gold/drive_c/Unreal Gold"
                            << "Games/unreal-gold" << QStringList{"GAME/System/Unreal.exe", address} << "System";
    QTest::newRow("Bottles") << Setup::Bottles << true << Source::Bottles
                             << ".local/share/bottles/bottles/Games/drive_c/Unreal" << ".local/share/bottles/bottles/Games"
                             << QStringList{"GAME/System/Unreal.exe", address} << "System";
    QTest::newRow("Heroic, Wine") << Setup::HeroicWine << true << Source::Heroic << "Games/Heroic/Unreal Gold"
                                  << "Games/Heroic/Prefixes/default/Unreal Gold"
                                  << QStringList{"GAME/System/Unreal.exe", address} << "System";
    QTest::newRow("Heroic, Proton") << Setup::HeroicProton << true << Source::Heroic << "Games/Heroic/Unreal Gold"
                                    << "Games/Heroic/Prefixes/default/Unreal Gold/pfx"
                                    << QStringList{"run", "GAME/System/Unreal.exe", address} << "System";
    QTest::newRow("Steam") << Setup::Steam << true << Source::Steam << "Library/steamapps/common/Unreal Gold"
                           << "Library/steamapps/compatdata/13250/pfx" << QStringList{"-applaunch", "13250", address}
                           << "-";
    QTest::newRow("Steam from Flathub") << Setup::FlatpakSteam << true << Source::Steam
                                        << "Library/steamapps/common/Unreal Gold" << "Library/steamapps/compatdata/13250/pfx"
                                        << QStringList{"run", "com.valvesoftware.Steam", "-applaunch", "13250", address}
                                        << "-";
    QTest::newRow("native build") << Setup::Native << true << Source::Native << ".local/share/OldUnreal/UnrealGold" << ""
                                  << QStringList{address} << "System64";
    QTest::newRow("prefix without system.reg") << Setup::PrefixWithoutRegistry << false << Source::WinePrefix << ""
                                               << "" << QStringList() << "";
    QTest::newRow("malformed launcher files") << Setup::MalformedFilesOnly << false << Source::WinePrefix << "" << ""
                                              << QStringList() << "";
}

void TestInstallations::findsAndStartsEachSetup()
{
    QFETCH(Setup, setup);
    QFETCH(bool, found);
    QFETCH(Source, source);
    QFETCH(QString, game);
    QFETCH(QString, prefix);
    QFETCH(QStringList, arguments);
    QFETCH(QString, workingFolder);
    Home home;
    build(setup, home);
    // Programs looked up on the path: Wine, Steam and Flatpak, all stubs.
    for (const char *program : {"wine", "steam", "flatpak"})
        home.stub(QStringLiteral("bin/") + QLatin1String(program));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PATH"), home.path("bin"));

    const QList<Installation> games = InstallationFinder(environment).find();
    QCOMPARE(games.size(), found ? 1 : 0);
    QCOMPARE(firstPrefix(games), prefix.isEmpty() ? QString() : home.path(prefix));
    if (!found)
        return;
    const Installation &installation = games.first();
    QCOMPARE(installation.source, source);
    QCOMPARE(installation.gameFolder, home.path(game));
    QVERIFY(installation.mapsFolder.endsWith(QStringLiteral("/Maps")));

    Launcher launcher(environment, firstPrefix(games), [](const QString &) { return QString(); });
    const QString maps = installation.mapsFolder;
    launcher.setGames(games, [maps] { return maps; });
    launcher.runCommand(QStringLiteral("start.exe unreal://DM-Deck16.unr"), WindowMode::ShowMinimized);
    QTRY_VERIFY(QFile::exists(home.path("record.prefix")));
    QStringList expected = arguments;
    expected.replaceInStrings(QStringLiteral("GAME"), home.path(game));
    QCOMPARE(home.recorded(QStringLiteral("args")), expected);
    if (workingFolder != u"-" && !workingFolder.isEmpty())
        QCOMPARE(home.recorded(QStringLiteral("cwd")), QStringList{home.path(game + u'/' + workingFolder)});
    if (source != Source::Steam && source != Source::Native) {
        const QString recordedPrefix = home.recorded(QStringLiteral("prefix")).value(0);
        QCOMPARE(recordedPrefix, setup == Setup::HeroicProton ? home.path("Games/Heroic/Prefixes/default/Unreal Gold")
                                                              : home.path(prefix));
    }
}

// The drives come from the prefix that holds the game, and reach its maps.
void TestInstallations::driveTableReachesTheMaps()
{
    Home home;
    build(Setup::Lutris, home);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    const QList<Installation> games = InstallationFinder(environment).find();
    QCOMPARE(games.size(), 1);
    const auto drives = DriveTable::fromWinePrefix(firstPrefix(games));
    QVERIFY(drives);
    QCOMPARE(drives->windowsPathOf(games.first().mapsFolder), QStringLiteral("C:\\Unreal Gold\\Maps"));
    QCOMPARE(drives->windowsPathOf(home.path("Games")), QStringLiteral("Z:") + home.path("Games").replace(u'/', u'\\'));
    QCOMPARE(DriveTable::withoutPrefix(home.path()).windowsPathOf(home.path("Games/x")), QStringLiteral("C:\\Games\\x"));
}

void TestInstallations::keyValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("library blocks") << QByteArray("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/a\"\n\t\t"
                                                  "\"apps\" { \"13250\" \"1\" }\n\t}\n\t\"1\" { \"path\" \"/b c\" }\n}\n")
                                    << QStringList{"/a", "/b c"};
    QTest::newRow("older flat form") << QByteArray("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"/old\"\n}\n")
                                     << QStringList{"1", "/old"};
    QTest::newRow("escapes and comments") << QByteArray("// made by hand\n\"libraryfolders\" { \"0\" { \"path\" \"D:\\\\Steam \\\"x\\\"\" } }")
                                          << QStringList{"D:\\Steam \"x\""};
    QTest::newRow("unclosed block") << QByteArray("\"libraryfolders\" { \"0\" { \"path\" \"/a\" }") << QStringList{"BAD"};
    QTest::newRow("unclosed quote") << QByteArray("\"libraryfolders\" { \"0\" \"/a") << QStringList{"BAD"};
    QTest::newRow("stray brace") << QByteArray("}") << QStringList{"BAD"};
}

void TestInstallations::keyValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, paths);
    const auto parsed = parseKeyValues(text);
    if (paths == QStringList{"BAD"}) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    const KeyValues *list = parsed->child(u"libraryfolders");
    QVERIFY(list);
    QStringList found;
    for (const KeyValues &library : list->children) {
        const KeyValues *path = library.child(u"PATH");
        found << (path ? path->value : library.value);
    }
    QCOMPARE(found, paths);
}

QTEST_GUILESS_MAIN(TestInstallations)
#include "tst_installations.moc"
