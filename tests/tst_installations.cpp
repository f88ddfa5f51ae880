/*
 * Tests finding the installed game below a made-up home and starting it there. Home builds a
 * temporary tree of prefixes, launcher files and executable stubs, and build lays out one Setup's
 * files in it. InstallationFinder, given a HostEnvironment naming that home, returns
 * Installations. A Launcher made from them runs a command, and the stub it starts leaves
 * record.args, record.cwd and record.prefix in the tree's root for the test to compare. Other
 * slots check the key-value and registry parsers, debug logging of skipped files, paths whose
 * bytes are not UTF-8, one folder named many times, and ".." taken after a link.
 */
#include "platform/files/drivetable.h"
#include "platform/games/installations.h"
#include "platform/games/keyvalues.h"
#include "platform/games/launcher.h"
#include "platform/games/logging.h"
#include "platform/platform.h"
#include "platform/games/registry.h"
#include "testtree.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>

using Source = Installation::Source;
// Source is used as a data column and compared with QCOMPARE, which needs the metatype.
Q_DECLARE_METATYPE(Installation::Source)

namespace {

// A made-up home with the game where one launcher keeps it. Every program that could start the
// game is a stub that records its arguments (one per line), its working folder and its Wine
// prefix.
class Home
{
public:
    // Relative to the tree's root; an empty relative path gives the root itself.
    QString path(const QString &relative = {}) const { return m_tree.path(relative); }

    void file(const QString &relative, const QByteArray &content = {}) const { m_tree.file(relative, content); }
    void link(const QString &relative, const QString &target) const { m_tree.link(relative, target); }

    // Every stub writes to the same three record files below the root, so each test starts at most
    // one program and reads back what the last one to run saw. The prefix record joins WINEPREFIX
    // and STEAM_COMPAT_DATA_PATH, so it holds whichever of the two was set, and is empty when
    // neither was.
    void stub(const QString &relative) const
    {
        m_tree.file(relative, QStringLiteral("#!/bin/sh\nout='%1'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.args\"\n"
                                             "pwd > \"$out.cwd\"\nprintf '%s' \"$WINEPREFIX$STEAM_COMPAT_DATA_PATH\" > \"$out.prefix.tmp\"\n"
                                             // The test waits for the prefix's record: it appears whole, the last.
                                             "/bin/mv \"$out.prefix.tmp\" \"$out.prefix\"\n")
                                  .arg(path(QStringLiteral("record")))
                                  .toUtf8());
        // setPermissions replaces the mode: read and execute for the owner only, enough for the
        // shell to run the script.
        QFile::setPermissions(path(relative), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    // A prefix as Wine makes it: drive_c, the registry, and drives C: and Z:.
    void prefix(const QString &relative, const QByteArray &registry = "WINE REGISTRY Version 2\n") const
    {
        m_tree.file(relative + QStringLiteral("/system.reg"), registry);
        m_tree.folder(relative + QStringLiteral("/drive_c"));
        // The c: link is relative, so it reaches this prefix's drive_c wherever the prefix lies;
        // z: reaches the host's root, which driveTableReachesTheMaps relies on.
        m_tree.link(relative + QStringLiteral("/dosdevices/c:"), QStringLiteral("../drive_c"));
        m_tree.link(relative + QStringLiteral("/dosdevices/z:"), QStringLiteral("/"));
    }

    // Two files: the executable below System and one map below Maps, the folder the finder must
    // report as mapsFolder.
    void windowsGame(const QString &folder) const
    {
        file(folder + QStringLiteral("/System/Unreal.exe"));
        file(folder + QStringLiteral("/Maps/DM-Deck16.unr"));
    }

    // A missing record gives an empty list, and empty lines are dropped, so an empty prefix record
    // reads as an empty list and value(0) as an empty string.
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

// Each value names one layout that build lays out below the home; findsAndStartsEachSetup_data
// gives, for each, what must be found and how the game must start.
enum class Setup {
    CommunityPrefix, GoldCdPrefix, Lutris, Bottles, HeroicWine, HeroicProton, Steam, Native,
    PrefixWithoutRegistry, MalformedFilesOnly, FlatpakSteam,
    // The layouts that launchers and installers really write.
    Wow64Prefix, GogRegistry, GogGalaxyInLutris, WineEscapes, LutrisTilde, LutrisFlatpak, BottlesPlaceholder,
    BottlesMoved, HeroicDefaults, SteamOldLibraries, XdgSetButEmpty
};

// Registers an open command for the unreal scheme as well as the install folder C:\Unreal; with a
// handler present, the CommunityPrefix row expects the launch to go through "start /min" with the
// address alone. Backslashes are doubled once for C++ and once more for the registry file.
const QByteArray registeredHandler = "WINE REGISTRY Version 2\n\n"
                                     "[Software\\\\Classes\\\\unreal\\\\shell\\\\open\\\\command] 1700000000\n"
                                     "@=\"\\\"C:\\\\Unreal\\\\System\\\\Unreal.exe\\\" \\\"%1\\\"\"\n\n"
                                     "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal Gold] 1700000000\n"
                                     "\"Folder\"=\"C:\\\\Unreal\"\n\n";
// Names the folder but registers no handler, so the GoldCdPrefix row expects the game's executable
// to be started directly.
const QByteArray goldCdRegistry = "WINE REGISTRY Version 2\n\n"
                                  "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1700000000\n"
                                  "#time=1d9\n\"Folder\"=\"C:\\\\UnrealGold\"\n\"Version\"=\"226\"\n\n";

// A Lutris game in a prefix of its own, as Lutris writes it.
void lutrisGame(const Home &home, const QString &gamesFolder, const QByteArray &exe, const QByteArray &prefix)
{
    // The exe and prefix values go into the YAML unquoted, as callers give them: absolute paths,
    // paths from ~, or paths through a link.
    home.file(gamesFolder + QStringLiteral("/unreal-gold-1700000000.yml"),
              "game:\n  exe: " + exe + "\n  prefix: " + prefix
                  + "\ngame_slug: unreal-gold\nname: Unreal Gold\nrunner: wine\nwine:\n  version: lutris-7.2-2-x86_64\n");
}

void build(Setup setup, const Home &home)
{
    switch (setup) {
    // The key sits below Wow6432Node and names C:\Games\UG, a folder that windowsGame fills on the
    // next line.
    case Setup::Wow64Prefix:
        // The Gold CD's 32-bit installer in a 64-bit prefix, into a folder of the user's choice.
        home.prefix(".wine", "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                             "[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\Unreal Gold] 1700000000\n"
                             "#time=1d9\n\"Folder\"=\"C:\\\\Games\\\\UG\"\n\"Version\"=\"226\"\n\n");
        home.windowsGame(".wine/drive_c/Games/UG");
        break;
    case Setup::GogRegistry:
        home.prefix(".wine", "WINE REGISTRY Version 2\n\n"
                             "[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1207658691] 1700000000\n#time=1d9\n"
                             "\"gameName\"=\"Unreal Gold\"\n\"path\"=\"D:\\\\Spiele\\\\Unreal Gold\"\n\"exe\"=\"D:\\\\Spiele\\\\Unreal Gold\\\\System\\\\Unreal.exe\"\n\n");
        // D: is a link out of the prefix to the tree's Disk folder, so the path value
        // D:\Spiele\Unreal Gold resolves outside drive_c; the expected game folder is
        // Disk/Spiele/Unreal Gold, not the exe's folder.
        home.link(".wine/dosdevices/d:", home.path("Disk"));
        home.windowsGame("Disk/Spiele/Unreal Gold");
        break;
    case Setup::GogGalaxyInLutris:
        // The Lutris file names GalaxyClient.exe, not the game, and gives its exe relative to the
        // prefix; the row still expects the game folder below GOG Galaxy's Games folder.
        home.prefix("Games/gog-galaxy");
        home.file("Games/gog-galaxy/drive_c/Program Files (x86)/GOG Galaxy/GalaxyClient.exe");
        home.windowsGame("Games/gog-galaxy/drive_c/Program Files (x86)/GOG Galaxy/Games/Unreal Gold");
        lutrisGame(home, QStringLiteral(".local/share/lutris/games"),
                   "drive_c/Program Files (x86)/GOG Galaxy/GalaxyClient.exe", home.path("Games/gog-galaxy").toUtf8());
        break;
    case Setup::WineEscapes:
        // Wine writes "Ünreal Über" as \xdc where no hex digit follows, \x00dc where one does.
        home.prefix(".wine", "WINE REGISTRY Version 2\n\n"
                             "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1700000000\n"
                             "\"Folder\"=\"C:\\\\Jeux\\\\\\xdcnreal \\x00dcber\"\n\n");
        home.windowsGame(QStringLiteral(".wine/drive_c/Jeux/Ünreal Über"));
        break;
    case Setup::LutrisTilde:
        home.prefix("Games/unreal-gold");
        home.windowsGame("Games/unreal-gold/drive_c/Unreal Gold");
        // The runner stub sits where Lutris keeps the runner that matches the version named in the
        // game's file; the game's exe and prefix start with ~.
        home.stub(".local/share/lutris/runners/wine/lutris-7.2-2-x86_64/bin/wine");
        lutrisGame(home, QStringLiteral(".local/share/lutris/games"), "~/Games/unreal-gold/drive_c/Unreal Gold/System/Unreal.exe",
                   "~/Games/unreal-gold");
        break;
    case Setup::LutrisFlatpak:
        home.prefix("Games/unreal-gold");
        home.windowsGame("Games/unreal-gold/drive_c/Unreal Gold");
        // Both the runner and the games folder sit below the Flatpak data folder of
        // net.lutris.Lutris, not below .local/share.
        home.stub(".var/app/net.lutris.Lutris/data/lutris/runners/wine/lutris-7.2-2-x86_64/bin/wine");
        lutrisGame(home, QStringLiteral(".var/app/net.lutris.Lutris/data/lutris/games"),
                   home.path("Games/unreal-gold/drive_c/Unreal Gold/System/Unreal.exe").toUtf8(),
                   home.path("Games/unreal-gold").toUtf8());
        break;
    case Setup::BottlesPlaceholder:
        // The default bottles folder holds only placeholder.yml pointing at Elsewhere/Unreal,
        // whose own bottle.yml has Custom_Path set; the row expects that folder as the prefix.
        home.file(".local/share/bottles/bottles/Unreal/placeholder.yml", "Path: " + home.path("Elsewhere/Unreal").toUtf8() + "\n");
        home.prefix("Elsewhere/Unreal");
        home.windowsGame("Elsewhere/Unreal/drive_c/Unreal");
        home.file("Elsewhere/Unreal/bottle.yml", "Name: Unreal\nRunner: soda-7.0-9\nPath: Unreal\nCustom_Path: true\n");
        home.stub(".local/share/bottles/runners/soda-7.0-9/bin/wine");
        break;
    case Setup::BottlesMoved:
        // data.yml moves the bottles folder to MyBottles, and the bottle Games is found below it.
        home.file(".local/share/bottles/data.yml", "custom_bottles_path: " + home.path("MyBottles").toUtf8() + "\nnotes: {}\n");
        home.prefix("MyBottles/Games");
        home.windowsGame("MyBottles/Games/drive_c/Unreal");
        home.file("MyBottles/Games/bottle.yml", "Name: Games\nRunner: soda-7.0-9\n");
        home.stub(".local/share/bottles/runners/soda-7.0-9/bin/wine");
        break;
    // The game's own settings name no prefix or Wine, so config.json's defaults apply: the
    // expected prefix is the default folder given with ~ with "Unreal Gold" below it, and the
    // runner is the default bin.
    case Setup::HeroicDefaults:
        home.windowsGame("Games/Heroic/Unreal Gold");
        home.prefix("Games/Heroic/Prefixes/default/Unreal Gold");
        home.stub(".config/heroic/tools/wine/bin/runner");
        home.file(".config/heroic/gog_store/installed.json",
                  "{\"installed\": [{\"appName\": \"1207658691\", \"platform\": \"windows\", \"install_path\": \""
                      + home.path("Games/Heroic/Unreal Gold").toUtf8() + "\"}]}");
        // After "Reset to default settings": the game's file holds no prefix, no Wine.
        home.file(".config/heroic/GamesConfig/1207658691.json", "{\"1207658691\": {\"autoSyncSaves\": false}, \"version\": \"v0.1\"}");
        home.file(".config/heroic/config.json",
                  "{\"defaultSettings\": {\"winePrefix\": \"~/Games/Heroic/Prefixes/default\", \"wineVersion\": "
                  "{\"bin\": \"~/.config/heroic/tools/wine/bin/runner\", \"name\": \"Runner\", \"type\": \"wine\"}}, \"version\": \"v0\"}");
        break;
    case Setup::SteamOldLibraries:
        // The older flat library list: numbered keys hold paths directly, a relative entry and
        // non-path keys stand among them, and the folder is spelt SteamApps.
        home.file(".local/share/Steam/SteamApps/libraryfolders.vdf",
                  "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n\t\"ContentStatsID\"\t\t\"-4711\"\n"
                  "\t\"1\"\t\t\"" + home.path("Library").toUtf8() + "\"\n\t\"2\"\t\t\"relative/library\"\n}\n");
        home.windowsGame("Library/SteamApps/common/Unreal Gold");
        home.prefix("Library/SteamApps/compatdata/13250/pfx");
        break;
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
        // A broken file beside the good one must not stop the search: the Lutris row still expects
        // one game.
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
        // A Proton prefix keeps the Windows tree in pfx below the configured folder, so the found
        // prefix ends in /pfx while the stub must be given the configured folder itself (checked
        // in findsAndStartsEachSetup), and the arguments start with "run".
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
        // An unfinished JSON file beside the game's settings must be passed over.
        home.file(".config/heroic/GamesConfig/broken.json", "{\"broken\": ");
        break;
    }
    case Setup::Steam:
    case Setup::FlatpakSteam: {
        // Library 0 is Steam's own folder with no apps; library 1, Library, lists app 13250, whose
        // game and compatdata prefix are made below it. From Flatpak, the launch goes through
        // "flatpak run com.valvesoftware.Steam".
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
    case Setup::XdgSetButEmpty:
        // A native build has no prefix: only a map and the stub binary below System64.
        // XdgSetButEmpty uses the same files with XDG_DATA_HOME and XDG_CONFIG_HOME set to empty
        // strings, and the game must still be found below .local/share.
        home.file(".local/share/OldUnreal/UnrealGold/Maps/DM-Deck16.unr");
        home.stub(".local/share/OldUnreal/UnrealGold/System64/unreal-bin-amd64");
        break;
    case Setup::PrefixWithoutRegistry:
        home.prefix(".wine");
        // With system.reg gone, the .wine folder holds a game but the row expects nothing found.
        QFile::remove(home.path(".wine/system.reg"));
        home.windowsGame(".wine/drive_c/Unreal");
        break;
    case Setup::MalformedFilesOnly:
        // Only unreadable files from three launchers: nothing is found and no prefix is given.
        home.file(".local/share/lutris/games/broken.yml", "\t- : : [\n");
        home.file(".config/heroic/gog_store/installed.json", "not json");
        home.file(".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" ");
        break;
    }
}

} // namespace

// Setup is a data column, so it needs a metatype like Source.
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
    void registryFolders_data();
    void registryFolders();
    void filesPassedOverAreLogged();
    void hostileNamesAreFoundAndLaunched_data();
    void hostileNamesAreFoundAndLaunched();
    void aFolderNamedOftenIsListedOnce();
    void dotDotAfterALinkLeadsWhereTheSystemGoes_data();
    void dotDotAfterALinkLeadsWhereTheSystemGoes();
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
    // The form expected when a handler is registered: the address goes to "start /min" rather than
    // to the game's executable.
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
    // A working folder of "-", like an empty one, is not checked, and no prefix is checked for
    // Steam or Native rows.
    QTest::newRow("Steam") << Setup::Steam << true << Source::Steam << "Library/steamapps/common/Unreal Gold"
                           << "Library/steamapps/compatdata/13250/pfx" << QStringList{"-applaunch", "13250", address}
                           << "-";
    QTest::newRow("Steam from Flathub") << Setup::FlatpakSteam << true << Source::Steam
                                        << "Library/steamapps/common/Unreal Gold" << "Library/steamapps/compatdata/13250/pfx"
                                        << QStringList{"run", "com.valvesoftware.Steam", "-applaunch", "13250", address}
                                        << "-";
    QTest::newRow("native build") << Setup::Native << true << Source::Native << ".local/share/OldUnreal/UnrealGold" << ""
                                  << QStringList{address} << "System64";
    // For the rows that find nothing, only the game count and the empty prefix are checked; the
    // source, arguments and folders are not read.
    QTest::newRow("prefix without system.reg") << Setup::PrefixWithoutRegistry << false << Source::WinePrefix << ""
                                               << "" << QStringList() << "";
    QTest::newRow("malformed launcher files") << Setup::MalformedFilesOnly << false << Source::WinePrefix << "" << ""
                                              << QStringList() << "";

    const QStringList gameItself{"GAME/System/Unreal.exe", address};
    QTest::newRow("64-bit prefix: the key below Wow6432Node") << Setup::Wow64Prefix << true << Source::WinePrefix
                                                              << ".wine/drive_c/Games/UG" << ".wine" << gameItself << "System";
    QTest::newRow("GOG's key and its path") << Setup::GogRegistry << true << Source::WinePrefix << "Disk/Spiele/Unreal Gold"
                                            << ".wine" << gameItself << "System";
    QTest::newRow("GOG Galaxy run by Lutris") << Setup::GogGalaxyInLutris << true << Source::Lutris
                                              << "Games/gog-galaxy/drive_c/Program Files (x86)/GOG Galaxy/Games/Unreal Gold"
                                              << "Games/gog-galaxy" << gameItself << "System";
    QTest::newRow("Wine's escapes in the registry") << Setup::WineEscapes << true << Source::WinePrefix
                                                    << QStringLiteral(".wine/drive_c/Jeux/Ünreal Über") << ".wine" << gameItself << "System";
    QTest::newRow("Lutris, paths from ~") << Setup::LutrisTilde << true << Source::Lutris << "Games/unreal-gold/drive_c/Unreal Gold"
                                          << "Games/unreal-gold" << gameItself << "System";
    QTest::newRow("Lutris from Flathub") << Setup::LutrisFlatpak << true << Source::Lutris << "Games/unreal-gold/drive_c/Unreal Gold"
                                         << "Games/unreal-gold" << gameItself << "System";
    QTest::newRow("Bottles, a bottle at a path of its own") << Setup::BottlesPlaceholder << true << Source::Bottles
                                                            << "Elsewhere/Unreal/drive_c/Unreal" << "Elsewhere/Unreal" << gameItself << "System";
    QTest::newRow("Bottles, the bottles folder moved") << Setup::BottlesMoved << true << Source::Bottles
                                                       << "MyBottles/Games/drive_c/Unreal" << "MyBottles/Games" << gameItself << "System";
    QTest::newRow("Heroic, default settings") << Setup::HeroicDefaults << true << Source::Heroic << "Games/Heroic/Unreal Gold"
                                              << "Games/Heroic/Prefixes/default/Unreal Gold" << gameItself << "System";
    QTest::newRow("Steam, an older library list and SteamApps") << Setup::SteamOldLibraries << true << Source::Steam
                                                               << "Library/SteamApps/common/Unreal Gold"
                                                               << "Library/SteamApps/compatdata/13250/pfx"
                                                               << QStringList{"-applaunch", "13250", address} << "-";
    QTest::newRow("XDG folders set but empty") << Setup::XdgSetButEmpty << true << Source::Native << ".local/share/OldUnreal/UnrealGold"
                                               << "" << QStringList{address} << "System64";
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
    HostEnvironment environment;
    // Only HOME and PATH are set here, unlike hostileNamesAreFoundAndLaunched, which starts from
    // the process's environment and removes what might mislead.
    environment.insert("HOME", QFile::encodeName(home.path()));
    environment.insert("PATH", QFile::encodeName(home.path("bin")));
    if (setup == Setup::XdgSetButEmpty) {
        environment.insert("XDG_DATA_HOME", "");
        environment.insert("XDG_CONFIG_HOME", "");
    }

    const QList<Installation> games = InstallationFinder(environment).find();
    QCOMPARE(games.size(), found ? 1 : 0);
    // Checked before the early return, so a setup that finds nothing must also report no prefix.
    QCOMPARE(firstPrefix(games).text(), prefix.isEmpty() ? QString() : home.path(prefix));
    if (!found)
        return;
    const Installation &installation = games.first();
    QCOMPARE(installation.source, source);
    QCOMPARE(installation.gameFolder.text(), home.path(game));
    QVERIFY(installation.mapsFolder.bytes().endsWith("/Maps"));

    // setGames gets index -1 and a callback that always returns the found maps folder.
    Launcher launcher(environment, firstPrefix(games), [](const QString &) { return QString(); });
    const HostPath maps = installation.mapsFolder;
    launcher.setGames(GameInstallations(games, -1), [maps] { return maps; });
    launcher.runCommand(QStringLiteral("start.exe unreal://DM-Deck16.unr"), WindowMode::ShowMinimized);
    // The stub runs in its own process, so this polls; record.prefix is written last and moved
    // into place whole, so once it exists the arguments and working folder are complete too.
    QTRY_VERIFY(QFile::exists(home.path("record.prefix")));
    QStringList expected = arguments;
    // GAME stands for the absolute game folder, e.g. "GAME/System/Unreal.exe" becomes the home
    // path, the game folder, then /System/Unreal.exe.
    expected.replaceInStrings(QStringLiteral("GAME"), home.path(game));
    QCOMPARE(home.recorded(QStringLiteral("args")), expected);
    if (workingFolder != u"-" && !workingFolder.isEmpty())
        QCOMPARE(home.recorded(QStringLiteral("cwd")), QStringList{home.path(game + u'/' + workingFolder)});
    if (source != Source::Steam && source != Source::Native) {
        const QString recordedPrefix = home.recorded(QStringLiteral("prefix")).value(0);
        // For HeroicProton the stub receives the configured folder, one level above the pfx that
        // the finder reports.
        QCOMPARE(recordedPrefix, setup == Setup::HeroicProton ? home.path("Games/Heroic/Prefixes/default/Unreal Gold")
                                                              : home.path(prefix));
    }
}

// The drives come from the prefix that holds the game, and reach its maps.
void TestInstallations::driveTableReachesTheMaps()
{
    Home home;
    build(Setup::Lutris, home);
    HostEnvironment environment;
    environment.insert("HOME", QFile::encodeName(home.path()));
    const QList<Installation> games = InstallationFinder(environment).find();
    QCOMPARE(games.size(), 1);
    // The prefix's c: link maps drive_c to C:, so the maps folder reads as C:\Unreal Gold\Maps.
    // Games lies outside drive_c and reaches only through z:, the host's root, with every slash
    // turned into a backslash.
    const auto drives = DriveTable::fromWinePrefix(firstPrefix(games).text());
    QVERIFY(drives);
    QCOMPARE(drives->windowsPathOf(games.first().mapsFolder.text()), QStringLiteral("C:\\Unreal Gold\\Maps"));
    QCOMPARE(drives->windowsPathOf(home.path("Games")), QStringLiteral("Z:") + home.path("Games").replace(u'/', u'\\'));
    // Without a prefix, the given folder itself plays drive C:.
    QCOMPARE(DriveTable::withoutPrefix(home.path()).windowsPathOf(home.path("Games/x")), QStringLiteral("C:\\Games\\x"));
}

void TestInstallations::keyValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("paths");

    // For each child of libraryfolders, the test takes its path child's value if there is one,
    // else the child's own value. The lookups use "PATH" and "libraryfolders" against "path" and
    // "LibraryFolders", so the rows only pass if lookup ignores case.
    QTest::newRow("library blocks") << QByteArray("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/a\"\n\t\t"
                                                  "\"apps\" { \"13250\" \"1\" }\n\t}\n\t\"1\" { \"path\" \"/b c\" }\n}\n")
                                    << QStringList{"/a", "/b c"};
    // In the flat form, TimeNextStatsReport is itself a child, so its value "1" is listed before
    // "/old".
    QTest::newRow("older flat form") << QByteArray("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"/old\"\n}\n")
                                     << QStringList{"1", "/old"};
    QTest::newRow("escapes and comments") << QByteArray("// made by hand\n\"libraryfolders\" { \"0\" { \"path\" \"D:\\\\Steam \\\"x\\\"\" } }")
                                          << QStringList{"D:\\Steam \"x\""};
    // "BAD" marks the rows whose parse must fail rather than yield a partial tree.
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

void TestInstallations::registryFolders_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QStringList>("folders");

    const QByteArray head = "WINE REGISTRY Version 2\n\n";
    // Each row is one system.reg text; the expected list holds, in file order, the folders the
    // registry names for installed games.
    QTest::newRow("the game's key") << head + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n\"Folder\"=\"C:\\\\Unreal\"\n"
                                    << QStringList{"C:\\Unreal"};
    QTest::newRow("below Wow6432Node") << head + "[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n"
                                                 "\"Folder\"=\"C:\\\\U\"\n"
                                       << QStringList{"C:\\U"};
    // From GOG's key the path value is taken, not the exe's, and the value name matches in
    // capitals.
    QTest::newRow("GOG's path, not its exe") << head + "[Software\\\\GOG.com\\\\Games\\\\1207658691] 1\n\"exe\"=\"C:\\\\G\\\\U.exe\"\n"
                                                       "\"PATH\"=\"C:\\\\G\"\n"
                                             << QStringList{"C:\\G"};
    // A key ends where the next header begins; a Folder below Software\Other is ignored, and
    // "folder" in lower case still counts.
    QTest::newRow("keys with no blank line between") << head + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\A] 1\n"
                                                               "\"Folder\"=\"C:\\\\A\"\n[Software\\\\Other] 1\n\"Folder\"=\"C:\\\\Not\"\n"
                                                               "[Software\\\\Unreal Technology\\\\Installed Apps\\\\B] 1\n\"folder\"=\"C:\\\\B\"\n"
                                                     << QStringList{"C:\\A", "C:\\B"};
    // \xdc is followed by n, no hex digit, so it ends there; \x00dc and \x263a use all four
    // digits.
    QTest::newRow("\\x with one to four digits") << head + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\U] 1\n"
                                                           "\"Folder\"=\"C:\\\\\\xdcnreal \\x00dcber \\x263a\"\n"
                                                 << QStringList{QStringLiteral("C:\\Ünreal Über ☺")};
    // An escaped quote, \t and the octal \101 are decoded, giving the A at the end.
    QTest::newRow("octal, named and quoted escapes") << head + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\U] 1\n"
                                                               "\"Folder\"=\"C:\\\\a\\\"b\\tc\\101\"\n"
                                                     << QStringList{"C:\\a\"b\tcA"};
    QTest::newRow("an escaped key") << head + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\\\x00dcb] 1\n\"Folder\"=\"C:\\\\K\"\n"
                                    << QStringList{"C:\\K"};
    // A Folder that is a dword, not a string, gives no folder, and other names such as Version are
    // ignored.
    QTest::newRow("other values and kinds") << head + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\U] 1\n#time=1d9\n"
                                                      "\"Folder\"=dword:00000001\n\"Version\"=\"226\"\n"
                                            << QStringList();
}

void TestInstallations::registryFolders()
{
    QFETCH(QByteArray, registry);
    QFETCH(QStringList, folders);
    QCOMPARE(WineRegistry::installedGameFolders(registry), folders);
}

// Silent by default; with the category on, each file passed over is named.
void TestInstallations::filesPassedOverAreLogged()
{
    Home home;
    build(Setup::MalformedFilesOnly, home);
    // 300 * 1024 = 307200 bytes, above the 262144 that the expected message names.
    home.file(".local/share/lutris/games/huge.yml", QByteArray(300 * 1024, '#'));
    HostEnvironment environment;
    environment.insert("HOME", QFile::encodeName(home.path()));
    QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.games.debug=true"));
    // Each ignored message must be emitted, or QTest fails the test, so this checks every file is
    // named as well as silenced.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("passed over, not a YAML map: .*broken.yml")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("passed over, larger than 262144 bytes: .*huge.yml")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("passed over, not a JSON object: .*installed.json")));
    QVERIFY(InstallationFinder(environment).find().isEmpty());
    // The rules are reset and the category checked off again, so the following tests run silent.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!gamesLog().isDebugEnabled());
}

namespace {

// Made by the host's bytes, which need not be UTF-8.
void makeFile(const QByteArray &path, const QByteArray &content = {})
{
    // Makes each parent folder from the root down, ignoring failures for those that exist. For
    // "/a/b/c", split gives "", a, b and c, and mid(1, 2) keeps a and b, so /a and then /a/b are
    // made.
    QByteArray folder;
    for (const QByteArray &part : path.split('/').mid(1, path.count('/') - 1)) {
        folder += '/' + part;
        ::mkdir(folder.constData(), 0755);
    }
    // Mode 0755 makes every file made here executable, Unreal.exe included.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

void makePrefix(const QByteArray &prefix)
{
    // Unlike Home::prefix, this prefix gets only c: and no z: link.
    makeFile(prefix + "/system.reg", "WINE REGISTRY Version 2\n");
    ::mkdir(QByteArray(prefix + "/drive_c").constData(), 0755);
    ::mkdir(QByteArray(prefix + "/dosdevices").constData(), 0755);
    QCOMPARE(::symlink("../drive_c", QByteArray(prefix + "/dosdevices/c:").constData()), 0);
}

QByteArray recordedBytes(const QByteArray &path)
{
    QFile file(QString::fromLatin1(path)); // a plain path: the home is
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestInstallations::hostileNamesAreFoundAndLaunched_data()
{
    QTest::addColumn<QByteArray>("home");   // below the test's folder
    QTest::addColumn<QByteArray>("prefix"); // below the home
    QTest::addColumn<QByteArray>("game");   // below the prefix
    QTest::addColumn<bool>("lutris");       // else a bottle

    // The home column is appended to the tree's path, so an empty one puts the home at the tree
    // itself and "/Caf\xe9" one folder below.
    QTest::newRow("a bottle named in Latin-1, not UTF-8") << QByteArray() << QByteArray(".local/share/bottles/bottles/Sp\xe9l")
                                                          << QByteArray("drive_c/Unreal") << false;
    QTest::newRow("a prefix and a game folder with characters Windows forbids")
        << QByteArray() << QByteArray("Games/un:real?") << QByteArray("drive_c/Unreal: \"Gold\"") << true;
    QTest::newRow("a home named in Latin-1, as the process's environment gives it")
        << QByteArray("/Caf\xe9") << QByteArray(".wine") << QByteArray("drive_c/Unreal") << false;
}

// The finder, the launcher and the process they start see the same bytes: a path that is not
// text, or whose names Windows forbids, is found, and the game starts in it.
void TestInstallations::hostileNamesAreFoundAndLaunched()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, game);
    QFETCH(bool, lutris);
    Home tree;
    const QByteArray root = QFile::encodeName(tree.path()) + home;
    const QByteArray prefixPath = root + '/' + prefix;
    const QByteArray gamePath = prefixPath + '/' + game;
    makePrefix(prefixPath);
    makeFile(gamePath + "/System/Unreal.exe");
    makeFile(gamePath + "/Maps/DM-Deck16.unr");
    // The exe and prefix values are single-quoted in YAML, so the colon, question mark and double
    // quotes in these names stay part of the value.
    if (lutris)
        makeFile(root + "/.local/share/lutris/games/unreal.yml",
                 "game:\n  exe: '" + gamePath + "/System/Unreal.exe'\n  prefix: '" + prefixPath + "'\nrunner: wine\n");
    tree.stub("bin/wine");
    // HostEnvironment::ofProcess reads the process's own environment, so HOME is changed in the
    // process, and the guard puts it back even if a check returns early.
    const QByteArray oldHome = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    qputenv("HOME", root);
    HostEnvironment environment = HostEnvironment::ofProcess();
    environment.insert("PATH", QFile::encodeName(tree.path("bin")));
    // Values inherited from the running environment could point the finder elsewhere, so they are
    // removed.
    for (const char *name : {"WINEPREFIX", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.remove(name);

    const QList<Installation> games = InstallationFinder(environment).find();
    QCOMPARE(games.size(), 1);
    QCOMPARE(games.first().gameFolder.bytes(), gamePath);
    QCOMPARE(firstPrefix(games).bytes(), prefixPath);

    Launcher launcher(environment, firstPrefix(games), [](const QString &) { return QString(); });
    const HostPath maps = games.first().mapsFolder;
    launcher.setGames(GameInstallations(games, -1), [maps] { return maps; });
    launcher.runCommand(QStringLiteral("start.exe unreal://DM-Deck16.unr"), WindowMode::ShowMinimized);
    QTRY_VERIFY(QFile::exists(tree.path("record.prefix")));
    // Compared as bytes: record.prefix holds the prefix exactly, the arguments end with a newline
    // each, and pwd ends the folder with one.
    QCOMPARE(recordedBytes(QFile::encodeName(tree.path("record.prefix"))), prefixPath);
    QCOMPARE(recordedBytes(QFile::encodeName(tree.path("record.args"))), gamePath + "/System/Unreal.exe\nunreal://DM-Deck16.unr\n");
    QCOMPARE(recordedBytes(QFile::encodeName(tree.path("record.cwd"))), gamePath + "/System\n");
}

// Steam's library list, Heroic's installed games and the registry each name one folder 3,000
// times, in several spellings: the finder looks at it once for each, and lists it once.
void TestInstallations::aFolderNamedOftenIsListedOnce()
{
    Home home;
    home.prefix(".wine");
    for (int i = 0; i < 50; ++i)
        home.file(QStringLiteral(".wine/drive_c/Big/entry%1").arg(i));
    const QByteArray big = home.path(".wine/drive_c/Big").toUtf8();
    // Four spellings of one folder: plain, with a trailing slash, with /. and with //.
    const QByteArray spellings[] = {big, big + '/', big + "/.", big + "//"};
    QByteArray libraries = "\"libraryfolders\" {\n";
    QByteArray installed = "{\"installed\": [";
    QByteArray registry = "WINE REGISTRY Version 2\n\n";
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        // i % 4 cycles the spellings, so each appears 750 times among the 3000 libraries.
        libraries += "\"" + n + "\" { \"path\" \"" + spellings[i % 4] + "\" }\n";
        installed += QByteArray(i ? "," : "") + "{\"appName\": \"a" + n + "\", \"install_path\": \"" + big + "\"}";
        // Odd keys spell the folder BIG, even ones Big; a count of one listing means both
        // spellings lead the finder to the same folder.
        registry += "[Software\\\\Unreal Technology\\\\Installed Apps\\\\U" + n + "] 1\n\"Folder\"=\"C:\\\\"
                    + (i % 2 ? "BIG" : "Big") + "\"\n";
    }
    home.file(".local/share/Steam/steamapps/libraryfolders.vdf", libraries + "}\n");
    home.file(".config/heroic/gog_store/installed.json", installed + "]}");
    home.file(".wine/system.reg", registry);
    HostEnvironment environment;
    environment.insert("HOME", QFile::encodeName(home.path()));
    const InstallationFinder finder(environment);
    // Big holds no game, so the finder returns nothing; the count of folders listed is what this
    // test is about.
    QVERIFY(finder.find().isEmpty());
    // Big holds neither "System" nor "Maps": one listing answers both, for every launcher.
    QCOMPARE(finder.foldersListed(), 1);
}

void TestInstallations::dotDotAfterALinkLeadsWhereTheSystemGoes_data()
{
    QTest::addColumn<bool>("lutris"); // else Heroic
    QTest::newRow("Heroic's install_path and winePrefix") << false;
    QTest::newRow("Lutris's prefix and exe") << true;
}

// Games/Link leads to Real/Deep, so Games/Link/.. is Real: taking ".." back as text would
// lead to Games, where a decoy waits.
void TestInstallations::dotDotAfterALinkLeadsWhereTheSystemGoes()
{
    QFETCH(bool, lutris);
    Home home;
    // The .keep file makes Real/Deep, the link's target, exist.
    home.file("Real/Deep/.keep");
    home.link("Games/Link", home.path("Real/Deep"));
    home.prefix("Real/Prefix");
    // The same prefix and game are made below Games as below Real, so following ".." as text would
    // find a complete decoy installation, not an empty folder.
    home.prefix("Games/Prefix");
    const QString game = lutris ? QStringLiteral("Prefix/drive_c/Unreal") : QStringLiteral("Unreal Gold");
    home.windowsGame("Real/" + game);
    home.windowsGame("Games/" + game);
    // The path through the link, with ".." left in, is written into the launcher's files.
    const QByteArray viaLink = home.path("Games/Link/..").toUtf8();
    if (lutris) {
        lutrisGame(home, ".local/share/lutris/games", viaLink + "/Prefix/drive_c/Unreal/System/Unreal.exe", viaLink + "/Prefix");
    } else {
        home.stub("wine/bin/wine");
        home.file(".config/heroic/gog_store/installed.json",
                  "{\"installed\": [{\"appName\": \"1\", \"install_path\": \"" + viaLink + "/Unreal Gold\"}]}");
        home.file(".config/heroic/GamesConfig/1.json", "{\"1\": {\"winePrefix\": \"" + viaLink + "/Prefix\", \"wineVersion\": {\"bin\": \""
                                                         + home.path("wine/bin/wine").toUtf8() + "\", \"type\": \"wine\"}}}");
    }
    HostEnvironment environment;
    environment.insert("HOME", QFile::encodeName(home.path()));
    const QList<Installation> games = InstallationFinder(environment).find();
    QCOMPARE(games.size(), 1);
    // Resolving Real gives the system's spelling of it, as the finder must report it.
    const HostPath real = HostPath(QFile::encodeName(home.path("Real"))).resolved();
    QVERIFY(games.first().gameFolder.sameFileAs(real / game.toUtf8()));
    // Equality is checked as well as sameFileAs, so the game folder must also be spelt through
    // Real, not merely reach the same file.
    QCOMPARE(games.first().gameFolder, real / game.toUtf8());
    QCOMPARE(games.first().prefix, real / "Prefix");
}

QTEST_GUILESS_MAIN(TestInstallations)
#include "tst_installations.moc"
