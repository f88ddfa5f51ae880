// The game's own files as a match reads and writes them: the game types and mutators its text
// files list, and the bots set in its settings file without losing a byte of it.
#include "platform/files/filereplacement.h"
#include "platform/games/botsetting.h"
#include "platform/games/gamecatalog.h"
#include "platform/games/gamesettings.h"
#include "platform/games/installations.h"
#include "platform/games/playrecord.h"
#include "packagewriter.h"
#include "platform/packages/classancestry.h"
#include "testtree.h"

#include <QDirIterator>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the whole file, or the marker text "<unreadable>" when it cannot be opened. A missing
// file therefore never compares equal to expected bytes, not even to an empty expectation.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Lists every name in the folder, sorted by name, including hidden and system entries but without
// "." and "..". Tests compare this list to prove that a write or a refusal left no temporary file
// behind.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes a WinePrefix installation whose game folder is the tree's "Unreal" folder. Tests place
// System files under that folder before they call this.
Installation wineGame(const TestTree &tree)
{
    Installation game;
    game.source = Installation::Source::WinePrefix;
    game.gameFolder = HostPath(tree.path(QStringLiteral("Unreal")).toUtf8());
    return game;
}

// Puts the FF FE byte-order mark in front of the text's raw UTF-16 code units, two bytes per unit
// in the host's byte order. That order matches the mark on little-endian hosts.
QByteArray utf16(const QString &text)
{
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Flattens each class to "name|shown|help" so that a whole list compares in one QCOMPARE. For
// example, mutator A.B shown as "Été" with help "Summer" becomes "A.B|Été|Summer".
QStringList names(const QList<GameClass> &classes)
{
    QStringList found;
    for (const GameClass &c : classes)
        found << c.name + u'|' + c.shown + u'|' + c.help;
    return found;
}

// A CRLF settings file whose DeathMatchGame section sets InitialBots=4. Tests compare the file to
// it byte for byte after a failed or refused write, and the bots test rewrites just its
// InitialBots line.
const QByteArray deathMatchIni = "[Engine.Engine]\r\nGameRenderDevice=SoftDrv.SoftwareRenderDevice\r\n\r\n"
                                 "[UnrealShare.DeathMatchGame]\r\nFragLimit=20\r\nInitialBots=4\r\n\r\n"
                                 "[UnrealShare.CoopGame]\r\nbNoFriendlyFire=False\r\n";

// An installation as the game and its mission pack lay out their game types, with mods: the
// stock classes derive as the game's own do; ModA's type derives two levels down from one of
// UPak's, ModB's straight from Engine.GameInfo; ModC's package is missing, ModD's damaged.
Installation installationWithGameTypes(const TestTree &tree)
{
    // Writes one package under Unreal/System, built by a PackageWriter. The callback adds the
    // package's classes.
    const auto package = [&tree](const QString &file, const std::function<void(PackageWriter &)> &classes) {
        PackageWriter writer(69);
        classes(writer);
        tree.file(QStringLiteral("Unreal/System/") + file, writer.build());
    };
    package(QStringLiteral("Engine.u"), [](PackageWriter &p) { p.addClass("GameInfo", 0); });
    package(QStringLiteral("UnrealShare.u"), [](PackageWriter &p) {
        // addClass returns a value that later addClass calls take as the parent. importClassOf
        // names a parent in another package as "Package.Class", so ancestry can cross package
        // files.
        const qint32 unrealGame = p.addClass("UnrealGameInfo", p.importClassOf("Engine.GameInfo"));
        const qint32 deathMatch = p.addClass("DeathMatchGame", unrealGame);
        p.addClass("CoopGame", unrealGame);
        const qint32 singlePlayer = p.addClass("SinglePlayer", unrealGame);
        p.addClass("NewDM", deathMatch);
        p.addClass("NewSP", singlePlayer);
    });
    package(QStringLiteral("UPak.u"), [](PackageWriter &p) {
        // UPakGame derives from UnrealShare's DeathMatchGame through an import. The catalog must
        // follow it into UnrealShare.u to know it is a death match, and the data expects bots
        // "own" for it.
        const qint32 upakGame = p.addClass("UPakGame", p.importClassOf("UnrealShare.DeathMatchGame"));
        p.addClass("CloakGame", upakGame);
        p.addClass("UPakCoopGame", p.importClassOf("UnrealShare.CoopGame"));
        // No UnrealI.u is written, so this parent cannot be followed. The "an intro" row expects
        // this class not to be offered.
        p.addClass("UPakIntro", p.importClassOf("UnrealI.Intro"));
        p.addClass("CreditsGame", p.importClassOf("Engine.GameInfo"));
    });
    package(QStringLiteral("ModA.u"), [](PackageWriter &p) { p.addClass("SuperDM", p.importClassOf("UPak.CloakGame")); });
    package(QStringLiteral("ModB.u"), [](PackageWriter &p) { p.addClass("Freeform", p.importClassOf("Engine.GameInfo")); });
    // Bytes that form no package, for the damaged-package row. ModC.u is never written, for the
    // missing-package row.
    tree.file(QStringLiteral("Unreal/System/ModD.u"), "not a package, though named one");
    // Builds an .int text: a Public section listing each class with MetaClass Engine.GameInfo,
    // followed by the given sections that set shown names through GameName.
    const auto listing = [](const QList<QByteArray> &classes, const QByteArray &sections) -> QByteArray {
        QByteArray text = "[Public]\r\n";
        for (const QByteArray &name : classes)
            text += "Object=(Name=" + name + ",Class=Class,MetaClass=Engine.GameInfo)\r\n";
        return text + sections;
    };
    // SinglePlayer and NewSP are listed but have no GameName, and the data expects neither to be
    // offered. NewDM is shown only by its own GameName, "New Match".
    tree.file(QStringLiteral("Unreal/System/UnrealShare.int"),
              listing({"UnrealShare.DeathMatchGame", "UnrealShare.CoopGame", "UnrealShare.SinglePlayer", "UnrealShare.NewDM",
                       "UnrealShare.NewSP"},
                      "[DeathMatchGame]\r\nGameName=\"DeathMatch\"\r\n[CoopGame]\r\nGameName=\"Coop Game\"\r\n"
                      "[NewDM]\r\nGameName=\"New Match\"\r\n"));
    tree.file(QStringLiteral("Unreal/System/UPak.int"),
              listing({"UPak.UPakGame", "UPak.CloakGame", "UPak.UPakCoopGame", "UPak.UPakIntro", "UPak.CreditsGame"},
                      "[CloakGame]\r\nGameName=\"Cloak\"\r\n"));
    // Engine.GameInfo is listed here too. The row "the engine's own" expects it to be left out
    // even though a text file names it.
    tree.file(QStringLiteral("Unreal/System/Mods.int"),
              listing({"ModA.SuperDM", "ModB.Freeform", "ModC.Gone", "ModD.Broken", "Engine.GameInfo"}, {}));
    // The settings file sets the package search pattern *.u in its Core.System section.
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), "[Core.System]\r\nPaths=*.u\r\n");
    return wineGame(tree);
}

// Maps a GameBots value to the words the data rows use: Settings gives "settings", Own gives
// "own", and any other value gives "none".
QString botsText(GameBots bots)
{
    return bots == GameBots::Settings ? QStringLiteral("settings") : bots == GameBots::Own ? QStringLiteral("own") : QStringLiteral("none");
}

} // namespace

// Each slot with a _data twin runs once per row of that twin, fetching the row's columns with
// QFETCH.
class TestGameFiles : public QObject
{
    Q_OBJECT
private slots:
    void playRecordKeepsFavouritesAndStarts();
    void textFilesListGameTypesAndMutators_data();
    void textFilesListGameTypesAndMutators();
    void catalogReadsTheInstallationsFolders();
    void gameTypesAsTheGameOffersThem_data();
    void gameTypesAsTheGameOffersThem();
    void gameTypesInTheGamesOrder();
    void botsComeFromTheSettings_data();
    void botsComeFromTheSettings();
    void settingsOfAnOddLengthInUtf16AreRefused();
    void settingEditsOnlyItsLine_data();
    void settingEditsOnlyItsLine();
    void replacementKeepsModeAndFollowsLinks();
    void replacementMakesTheFileALinkNames_data();
    void replacementMakesTheFileALinkNames();
    void replacementKeepsOwnerAndGroup();
    void settingsWritePastTheFileSizeLimitFails();
    void staleTemporariesOfSettingsWritesAreRemoved();
    void replacementRefusesFilesNotTheGames_data();
    void replacementRefusesFilesNotTheGames();
    void failedRenameLeavesTheOldFile();
    void botsAreWrittenOnlyWhenTheyDiffer();
    void settingsFileIsMadeFromItsDefault();
    void unwritableSettingsAreTold();
};

// Each row is the text of one .int file, with the game types and mutators expected from it, in the
// "name|shown|help" form of names().
void TestGameFiles::textFilesListGameTypesAndMutators_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("gameTypes");
    QTest::addColumn<QStringList>("mutators");

    QTest::newRow("game type named by its section")
        << QByteArray("[Public]\nObject=(Name=UnrealI.DarkMatch,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "[DarkMatch]\nGameName=\"Dark Match\"\n")
        << QStringList{"UnrealI.DarkMatch|Dark Match|"} << QStringList{};
    // The section is written "[public]" in lower case and is still read. With no GameName section,
    // the shown name is the class part after the dot, "TeamGame".
    QTest::newRow("game type without a section shows its class")
        << QByteArray("[public]\r\nObject=(Name=UnrealShare.TeamGame,Class=Class,MetaClass=Engine.GameInfo)\r\n")
        << QStringList{"UnrealShare.TeamGame|TeamGame|"} << QStringList{};
    // The section name and the metaclass match in any letter case. Output is sorted by shown name,
    // so Alpha comes before Zeta even though Zeta is written first.
    QTest::newRow("several lines, sorted by shown name, metaclass in any case")
        << QByteArray("[PUBLIC]\nObject=(Name=A.Zeta,Class=Class,MetaClass=engine.gameinfo)\n"
                      "Object=(Name=A.Alpha,Class=Class,metaclass=ENGINE.GAMEINFO)\n"
                      "Object=(Name=A.Mid,Class=Class,MetaClass=Engine.Mutator,Description=\"Middle,In between\")\n")
        << QStringList{"A.Alpha|Alpha|", "A.Zeta|Zeta|"} << QStringList{"A.Mid|Middle|In between"};
    // The Description is split at its first comma. "Rocket Arena" is shown, and everything after
    // that comma, commas included, becomes the help.
    QTest::newRow("a quoted description keeps its commas for the help")
        << QByteArray("[Public]\nObject=(Name=Arena.Rockets,Class=Class,MetaClass=Engine.Mutator,"
                      "Description=\"Rocket Arena,Rockets only, no health, no armour\")\n")
        << QStringList{} << QStringList{"Arena.Rockets|Rocket Arena|Rockets only, no health, no armour"};
    QTest::newRow("a mutator without description shows its class")
        << QByteArray("[Public]\nObject=(Name=Pkg.Quiet,Class=Class,MetaClass=Engine.Mutator)\n")
        << QStringList{} << QStringList{"Pkg.Quiet|Quiet|"};
    // UnrealGameInfo, VRikersGame and EntryGameInfo are GameInfo classes but are left out. Male1
    // has another metaclass, so only CoopGame remains.
    QTest::newRow("internal game types and other classes are not offered")
        << QByteArray("[Public]\nObject=(Name=UnrealShare.UnrealGameInfo,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=UnrealShare.VRikersGame,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=Engine.EntryGameInfo,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=UnrealShare.Male1,Class=Class,MetaClass=UnrealShare.UnrealiPlayer)\n"
                      "Object=(Name=UnrealShare.CoopGame,Class=Class,MetaClass=Engine.GameInfo)\n")
        << QStringList{"UnrealShare.CoopGame|CoopGame|"} << QStringList{};
    QTest::newRow("lines outside the public section are not read")
        << QByteArray("[Other]\nObject=(Name=A.B,Class=Class,MetaClass=Engine.GameInfo)\n") << QStringList{} << QStringList{};
    // Each name that is not a plain Package.Class of letters, digits and underscores is skipped: a
    // '?', a quote, a space, a path, a second dot or no dot at all. Only Pkg.Fine_1 passes.
    QTest::newRow("hostile names are passed over")
        << QByteArray("[Public]\nObject=(Name=Pkg.X?Listen,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=\"Pkg.X\"\",Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=Pkg.With Space,Class=Class,MetaClass=Engine.Mutator)\n"
                      "Object=(Name=../System/Pkg.X,Class=Class,MetaClass=Engine.Mutator)\n"
                      "Object=(Name=Pkg.A.B,Class=Class,MetaClass=Engine.Mutator)\n"
                      "Object=(Name=Pkg,Class=Class,MetaClass=Engine.Mutator)\n"
                      "Object=(Name=Pkg.Fine_1,Class=Class,MetaClass=Engine.Mutator)\n")
        << QStringList{} << QStringList{"Pkg.Fine_1|Fine_1|"};
    // The BOM marks the text as UTF-16. This line has no Class=Class, yet it is read, so the
    // metaclass decides on its own.
    QTest::newRow("UTF-16 with its mark")
        << utf16("[Public]\r\nObject=(Name=A.B,MetaClass=Engine.Mutator,Description=\"\u00C9t\u00E9,Summer\")\r\n")
        << QStringList{} << QStringList{"A.B|\u00C9t\u00E9|Summer"};
    // Bytes 0x92, 0x93 and 0x94 decode as Windows-1252 curly quotes, and the bell character 0x07
    // is dropped from the shown name.
    QTest::newRow("Windows-1252 text and control characters")
        << QByteArray("[Public]\nObject=(Name=A.B,MetaClass=Engine.Mutator,Description=\"It\x92s\x07,\x93Hi\x94\")\n")
        << QStringList{} << QStringList{"A.B|It\u2019s|\u201CHi\u201D"};
}

void TestGameFiles::textFilesListGameTypesAndMutators()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, gameTypes);
    QFETCH(QStringList, mutators);
    // A fresh catalog per row, so each row's lists come from its one text only.
    GameCatalog catalog;
    catalog.addTextFile(text);
    QCOMPARE(names(catalog.gameTypes()), gameTypes);
    QCOMPARE(names(catalog.mutators()), mutators);
}

// ofInstallation reads the .int files in System. The expected name stays "DeathMatch" from
// UnrealShare.int rather than "Renamed" from Zeta.INT, and Unreal.ini's Public section is not read
// at all.
void TestGameFiles::catalogReadsTheInstallationsFolders()
{
    const TestTree tree;
    const QByteArray deathMatch = "[Public]\nObject=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)\n"
                                  "[DeathMatchGame]\nGameName=\"DeathMatch\"\n";
    tree.file(QStringLiteral("Unreal/System/UnrealShare.int"), deathMatch);
    tree.file(QStringLiteral("Unreal/System/Zeta.INT"),
              "[Public]\nObject=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)\n"
              "[DeathMatchGame]\nGameName=\"Renamed\"\n");
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), "[Public]\nObject=(Name=Not.Read,MetaClass=Engine.GameInfo)\n");
    const Installation game = wineGame(tree);
    GameCatalog stock = GameCatalog::ofInstallation(game);
    QCOMPARE(names(stock.gameTypes()), QStringList{"UnrealShare.DeathMatchGame|DeathMatch|"});
    // With no SystemLocalized folder, the installation is not taken as a community patch.
    QVERIFY(!stock.isCommunityPatch());

    // A text file under SystemLocalized/int makes the installation count as a community patch, and
    // its mutators are read.
    tree.file(QStringLiteral("Unreal/SystemLocalized/int/Arena.int"),
              "[Public]\nObject=(Name=Arena.Arena,MetaClass=Engine.Mutator,Description=\"Arena,One weapon\")\n");
    // A new catalog is built, because the earlier stock catalog does not see files added after it
    // was made.
    GameCatalog patched = GameCatalog::ofInstallation(game);
    QVERIFY(patched.isCommunityPatch());
    QCOMPARE(names(patched.mutators()), QStringList{"Arena.Arena|Arena|One weapon"});
}

// Each row gives a class, its menu text and its bots kind. An empty shown value means the class is
// not offered, and its bots are then compared as empty too.
void TestGameFiles::gameTypesAsTheGameOffersThem_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("shown"); // empty: not offered
    QTest::addColumn<QString>("bots");

    // Stock types that have a GameName show it followed by the class in brackets. NewDM shows only
    // "New Match", and mod types without a section show their class part.
    QTest::newRow("the stock death match") << "UnrealShare.DeathMatchGame" << "DeathMatch [UnrealShare.DeathMatchGame]" << "settings";
    QTest::newRow("the stock co-operative game") << "UnrealShare.CoopGame" << "Coop Game [UnrealShare.CoopGame]" << "none";
    QTest::newRow("a stock package's death match by its ancestry") << "UnrealShare.NewDM" << "New Match" << "settings";
    QTest::newRow("the single-player campaign") << "UnrealShare.SinglePlayer" << "" << "";
    QTest::newRow("a stock package's single-player kind by its ancestry") << "UnrealShare.NewSP" << "" << "";
    // UPakGame has no GameName of its own, so it shows its parent's "DeathMatch" with its own
    // class in brackets.
    QTest::newRow("the mission pack's death match, named as its parent")
        << "UPak.UPakGame" << "DeathMatch [UPak.UPakGame]" << "own";
    QTest::newRow("its cloaked kind") << "UPak.CloakGame" << "Cloak [UPak.CloakGame]" << "own";
    QTest::newRow("the mission pack's co-operative game, named as its parent")
        << "UPak.UPakCoopGame" << "Coop Game [UPak.UPakCoopGame]" << "none";
    QTest::newRow("an intro") << "UPak.UPakIntro" << "" << "";
    QTest::newRow("the credits") << "UPak.CreditsGame" << "" << "";
    QTest::newRow("the engine's own") << "Engine.GameInfo" << "" << "";
    // SuperDM takes "Cloak" from its parent CloakGame, found through ModA.u, and takes the bots
    // kind "own" two levels down.
    QTest::newRow("a mod's death match two levels down in another package") << "ModA.SuperDM" << "Cloak [ModA.SuperDM]" << "own";
    QTest::newRow("a mod's type on GameInfo") << "ModB.Freeform" << "Freeform" << "none";
    // When the package is missing or damaged, no ancestry is known. The type is still offered
    // under its class part, with bots "settings".
    QTest::newRow("a mod's type whose package is missing") << "ModC.Gone" << "Gone" << "settings";
    QTest::newRow("a mod's type whose package is damaged") << "ModD.Broken" << "Broken" << "settings";
}

// gameCatalogOf builds the catalog with its packages read. find returns nothing for a class that
// is not offered, and then both shown and bots compare as empty strings.
void TestGameFiles::gameTypesAsTheGameOffersThem()
{
    QFETCH(QString, className);
    QFETCH(QString, shown);
    QFETCH(QString, bots);
    const TestTree tree;
    const GameCatalog catalog = gameCatalogOf(installationWithGameTypes(tree));
    const std::optional<GameClass> offered = GameCatalog::find(catalog.gameTypes(), className);
    QCOMPARE(offered ? offered->shown : QString(), shown);
    QCOMPARE(offered ? botsText(catalog.botsOf(className)) : QString(), bots);
}

// As the game's menu sorts them: by "Class [Package]", letter case ignored.
void TestGameFiles::gameTypesInTheGamesOrder()
{
    const TestTree tree;
    QStringList order;
    for (const GameClass &type : gameCatalogOf(installationWithGameTypes(tree)).gameTypes())
        order << type.name;
    // The sort key is "Class [Package]" with case ignored. So "Broken [ModD]" comes first,
    // "CoopGame" precedes "DeathMatchGame", and NewDM falls between Gone and SuperDM.
    QCOMPARE(order, (QStringList{"ModD.Broken", "UPak.CloakGame", "UnrealShare.CoopGame", "UnrealShare.DeathMatchGame",
                                 "ModB.Freeform", "ModC.Gone", "UnrealShare.NewDM", "ModA.SuperDM", "UPak.UPakCoopGame",
                                 "UPak.UPakGame"}));
    // Without the packages, only the game's own table tells the stock types apart.
    QStringList told;
    // ofInstallation reads no packages, so it knows no ancestry. CloakGame is still "own" by the
    // built-in table, SuperDM drops to "settings", and NewDM is not told as "settings".
    const GameCatalog withoutPackages = GameCatalog::ofInstallation(installationWithGameTypes(tree));
    for (const GameClass &type : withoutPackages.gameTypes())
        told << type.name + u'|' + botsText(withoutPackages.botsOf(type.name));
    QVERIFY(told.contains(u"UPak.CloakGame|own"));
    QVERIFY(told.contains(u"ModA.SuperDM|settings"));
    QVERIFY(!told.contains(u"UnrealShare.NewDM|settings"));
}

void TestGameFiles::botsComeFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("active");   // Unreal.ini; empty for none
    QTest::addColumn<QByteArray>("defaults"); // Default.ini; empty for none
    QTest::addColumn<int>("bots");

    // The settings file's value wins over the default's: 8, not 2.
    QTest::newRow("the settings file's") << QByteArray("[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n")
                                         << QByteArray("[UnrealShare.DeathMatchGame]\r\nInitialBots=2\r\n") << 8;
    // The settings file lacks the key, so the default file's 6 is used.
    QTest::newRow("its default's, where it sets none") << QByteArray("[UnrealShare.DeathMatchGame]\r\nFragLimit=20\r\n")
                                                       << QByteArray("[UnrealShare.DeathMatchGame]\r\nInitialBots=6\r\n") << 6;
    // Unreal.ini is absent, as before a first start, so Default.ini alone gives 3.
    QTest::newRow("the default's, before the game's first start") << QByteArray()
                                                                  << QByteArray("[UnrealShare.DeathMatchGame]\r\nInitialBots=3\r\n") << 3;
    // Neither file sets the key, so the game's own 4 applies. A value that is not a number also
    // falls back to 4 in the next row.
    QTest::newRow("the game's, where neither sets any") << QByteArray("[Engine.Engine]\r\n") << QByteArray() << 4;
    QTest::newRow("a value that is no number") << QByteArray("[UnrealShare.DeathMatchGame]\r\nInitialBots=many\r\n") << QByteArray() << 4;
    // The UTF-16 file has characters beyond one byte in another key and is still read: 7.
    QTest::newRow("a settings file in UTF-16") << utf16("[UnrealShare.DeathMatchGame]\r\nName=Zo\u00EB \u03A9\r\nInitialBots=7\r\n")
                                               << QByteArray() << 7;
}

// The dialog opens at the bots the game would start; playing with them writes nothing.
void TestGameFiles::botsComeFromTheSettings()
{
    QFETCH(QByteArray, active);
    QFETCH(QByteArray, defaults);
    QFETCH(int, bots);
    const TestTree tree;
    // System must exist even in rows that write neither file.
    tree.folder(QStringLiteral("Unreal/System"));
    if (!active.isEmpty())
        tree.file(QStringLiteral("Unreal/System/Unreal.ini"), active);
    if (!defaults.isEmpty())
        tree.file(QStringLiteral("Unreal/System/Default.ini"), defaults);
    const Installation game = wineGame(tree);
    QCOMPARE(BotSetting::current(game), bots);
    // Asking for the current count with no flag yields no lines and no reason, and apply then does
    // nothing.
    const BotSetting unchanged = BotSetting::of(game, bots, false);
    QCOMPARE(unchanged.whyNot(), QString());
    QCOMPARE(unchanged.lines(), QList<QByteArray>{});
    QCOMPARE(unchanged.apply(), QString());
    // Unreal.ini must not be created when only the defaults exist, and an existing one keeps its
    // bytes.
    QCOMPARE(QFile::exists(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))), !active.isEmpty());
    if (!active.isEmpty())
        QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))), active);
    // One bot more than the current count yields exactly the one InitialBots line.
    QCOMPARE(BotSetting::of(game, bots + 1, false).lines(), QList<QByteArray>{"InitialBots=" + QByteArray::number(bots + 1)});
}

void TestGameFiles::settingsOfAnOddLengthInUtf16AreRefused()
{
    const TestTree tree;
    // The trailing 'x' leaves an odd byte count after the UTF-16 mark, which cannot be whole
    // two-byte code units.
    const QByteArray odd = utf16("[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n") + 'x';
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), odd);
    tree.file(QStringLiteral("Unreal/System/Default.ini"), "[UnrealShare.DeathMatchGame]\r\nInitialBots=2\r\n");
    const Installation game = wineGame(tree);
    // GameSettings refuses this file: its file() is empty, even though Default.ini would be
    // readable.
    QVERIFY(GameSettings::ofInstallation(game).file().isEmpty());
    const BotSetting setting = BotSetting::of(game, 12, false);
    // BotSetting names the odd length as its reason. apply returns that same reason, and the file
    // keeps every byte.
    QVERIFY2(setting.whyNot().contains(u"odd length"), qPrintable(setting.whyNot()));
    QCOMPARE(setting.apply(), setting.whyNot());
    QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))), odd);
}

// Each row is a settings text and the exact bytes expected after InitialBots is set to 8 in
// UnrealShare.DeathMatchGame.
void TestGameFiles::settingEditsOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("LF") << QByteArray("[UnrealShare.DeathMatchGame]\nFragLimit=20\nInitialBots=4\nTimeLimit=0\n")
                        << QByteArray("[UnrealShare.DeathMatchGame]\nFragLimit=20\nInitialBots=8\nTimeLimit=0\n");
    // Only the value's bytes change. Spaces around '=', spaces after the value and the blank line
    // stay as they were.
    QTest::newRow("CRLF, blanks and trailing spaces")
        << QByteArray("[UnrealShare.DeathMatchGame]\r\n  InitialBots = 4  \r\n\r\n")
        << QByteArray("[UnrealShare.DeathMatchGame]\r\n  InitialBots = 8  \r\n\r\n");
    // The UTF-8 byte-order mark is kept, and the section after it is still found.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[UnrealShare.DeathMatchGame]\r\nInitialBots=4\r\n")
                                     << QByteArray("\xEF\xBB\xBF[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n");
    // The section and key match in any letter case, and their written case is kept.
    QTest::newRow("letter case kept") << QByteArray("[unrealshare.deathmatchgame]\ninitialbots=4\n")
                                      << QByteArray("[unrealshare.deathmatchgame]\ninitialbots=8\n");
    // When the section appears twice, the key in its last occurrence changes. The InitialBots
    // under [A] belongs to another section and stays.
    QTest::newRow("the section twice: its last key")
        << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=1\n[A]\nInitialBots=5\n[UnrealShare.DeathMatchGame]\nInitialBots=2\n")
        << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=1\n[A]\nInitialBots=5\n[UnrealShare.DeathMatchGame]\nInitialBots=8\n");
    // Only the first occurrence holds the key, so that line changes, and nothing is added to the
    // second.
    QTest::newRow("the section twice, the key in the first")
        << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=1\n\n[UnrealShare.DeathMatchGame]\nFragLimit=3\n")
        << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=8\n\n[UnrealShare.DeathMatchGame]\nFragLimit=3\n");
    // When the key appears twice, only the last one changes. The first keeps its 1.
    QTest::newRow("the key twice: the last")
        << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=1\nInitialBots=2\nFragLimit=3\n")
        << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=1\nInitialBots=8\nFragLimit=3\n");
    // Lines starting with ';' are comments, even when they hold the key's text.
    QTest::newRow("a comment is no key")
        << QByteArray("[UnrealShare.DeathMatchGame]\r\n; InitialBots=3 for a small map\r\nInitialBots=4\r\n; end\r\n")
        << QByteArray("[UnrealShare.DeathMatchGame]\r\n; InitialBots=3 for a small map\r\nInitialBots=8\r\n; end\r\n");
    // A missing key goes after the section's last non-blank line, so the blank line before [B]
    // stays between the sections. The new line uses the file's CRLF.
    QTest::newRow("the key missing: after the section's last line")
        << QByteArray("[A]\r\nx=1\r\n\r\n[UnrealShare.DeathMatchGame]\r\nFragLimit=20\r\n\r\n[B]\r\ny=2\r\n")
        << QByteArray("[A]\r\nx=1\r\n\r\n[UnrealShare.DeathMatchGame]\r\nFragLimit=20\r\nInitialBots=8\r\n\r\n[B]\r\ny=2\r\n");
    // In an empty section, the key goes straight after the header.
    QTest::newRow("the key missing from an empty section")
        << QByteArray("[UnrealShare.DeathMatchGame]\n[B]\n") << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=8\n[B]\n");
    // A missing section is appended after a blank line, with the file's line ending.
    QTest::newRow("the section missing") << QByteArray("[A]\r\nx=1\r\n")
                                         << QByteArray("[A]\r\nx=1\r\n\r\n[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n");
    QTest::newRow("no final newline") << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=4")
                                      << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=8");
    // An added key after a last line without a newline also gets no final newline.
    QTest::newRow("no final newline, the key missing") << QByteArray("[UnrealShare.DeathMatchGame]\nFragLimit=20")
                                                       << QByteArray("[UnrealShare.DeathMatchGame]\nFragLimit=20\nInitialBots=8");
    // When the section is appended, the missing newline is added first, and the new lines end with
    // newlines.
    QTest::newRow("no final newline, the section missing")
        << QByteArray("[A]\nx=1") << QByteArray("[A]\nx=1\n\n[UnrealShare.DeathMatchGame]\nInitialBots=8\n");
    // An empty file has no line ending to copy, so LF is used.
    QTest::newRow("an empty file") << QByteArray() << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=8\n");
    QTest::newRow("an empty value") << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=\n")
                                    << QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=8\n");
    // The game writes UTF-16 when a value holds a character beyond one byte; every other code
    // unit stays, a lone surrogate too.
    QTest::newRow("UTF-16, the key there")
        << utf16(u"[URL]\r\nName=Zo\u00EB \u03A9 \xD800!\r\n[UnrealShare.DeathMatchGame]\r\nInitialBots=4\r\n"_qs)
        << utf16(u"[URL]\r\nName=Zo\u00EB \u03A9 \xD800!\r\n[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n"_qs);
    // A section appended to a UTF-16 file is itself written in UTF-16, with CRLF.
    QTest::newRow("UTF-16, the section missing")
        << utf16(u"[URL]\r\nName=\u03A9\r\n"_qs) << utf16(u"[URL]\r\nName=\u03A9\r\n\r\n[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n"_qs);
}

void TestGameFiles::settingEditsOnlyItsLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // Parsing the edit back must give "8". In the "key twice" row, InitialBots=1 stays, so the
    // reader must take the last key, the one that was edited.
    const QByteArray edited = GameSettings::withValue(before, "UnrealShare.DeathMatchGame", "InitialBots", "8");
    QCOMPARE(edited, after);
    QCOMPARE(GameSettings::parse(edited).value("UnrealShare.DeathMatchGame", "InitialBots"), QByteArray("8"));
}

// The settings path is a link to real/Unreal.ini, which has mode 0640.
void TestGameFiles::replacementKeepsModeAndFollowsLinks()
{
    const TestTree tree;
    tree.file(QStringLiteral("real/Unreal.ini"), "old");
    QVERIFY(::chmod(tree.path(QStringLiteral("real/Unreal.ini")).toUtf8(), 0640) == 0);
    tree.link(QStringLiteral("System/Unreal.ini"), tree.path(QStringLiteral("real/Unreal.ini")));
    // The second argument is the largest file size accepted. The refusal test shows 1024 * 1024
    // reported as "larger than 1048576 bytes".
    const FileReplacement replacement(HostPath(tree.path(QStringLiteral("System/Unreal.ini")).toUtf8()), 1024);
    QCOMPARE(replacement.whyNot(), QString());
    QCOMPARE(replacement.replace("new bytes"), QString());

    // The link stays a link. The new bytes land in the file it names, with mode 0640 kept.
    QVERIFY(QFileInfo(tree.path(QStringLiteral("System/Unreal.ini"))).isSymLink());
    QCOMPARE(readAll(tree.path(QStringLiteral("real/Unreal.ini"))), QByteArray("new bytes"));
    struct stat info;
    QVERIFY(::stat(tree.path(QStringLiteral("real/Unreal.ini")).toUtf8(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    // Nothing but the file remains in real, so no temporary is left beside the target.
    QCOMPARE(entriesOf(tree.path(QStringLiteral("real"))), QStringList{"Unreal.ini"});
}

// A link whose file does not exist yet: the file it names is made, and the link stays a link.
void TestGameFiles::replacementMakesTheFileALinkNames_data()
{
    QTest::addColumn<QString>("target"); // the link's text
    QTest::addColumn<QString>("made");   // below the tree; empty: refused
    // "ABSOLUTE" is replaced by the tree's path when the link is made. A relative target resolves
    // from the System folder.
    QTest::newRow("relative") << "../real/Unreal.ini" << "real/Unreal.ini";
    QTest::newRow("absolute") << "ABSOLUTE/real/Unreal.ini" << "real/Unreal.ini";
    // Unreal.ini links to Second.ini, which links to ../real/Unreal.ini, so the chain is followed
    // to its end.
    QTest::newRow("through a second link") << "Second.ini" << "real/Unreal.ini";
    // The target's folder does not exist and is not created, so the write is refused.
    QTest::newRow("into a folder that does not exist") << "../missing/Unreal.ini" << "";
    // The link names itself, so no end is ever reached and the write is refused.
    QTest::newRow("a circle") << "Unreal.ini" << "";
}

void TestGameFiles::replacementMakesTheFileALinkNames()
{
    QFETCH(QString, target);
    QFETCH(QString, made);
    const TestTree tree;
    tree.folder(QStringLiteral("real"));
    tree.link(QStringLiteral("System/Second.ini"), QStringLiteral("../real/Unreal.ini"));
    // A copy of target is edited, because QString::replace changes the string it is called on.
    tree.link(QStringLiteral("System/Unreal.ini"), QString(target).replace(QStringLiteral("ABSOLUTE"), tree.path()));
    const FileReplacement replacement(HostPath(tree.path(QStringLiteral("System/Unreal.ini")).toUtf8()), 1024);
    const QString why = replacement.replace("[UnrealShare.DeathMatchGame]\nInitialBots=8\n");
    // The reason is empty exactly in the rows that expect a file to be made.
    QCOMPARE(why.isEmpty(), !made.isEmpty());
    QVERIFY(QFileInfo(tree.path(QStringLiteral("System/Unreal.ini"))).isSymLink());
    if (!made.isEmpty())
        QCOMPARE(readAll(tree.path(made)), QByteArray("[UnrealShare.DeathMatchGame]\nInitialBots=8\n"));
    // Whether the write succeeds or is refused, System still holds only the two links: no
    // temporary, and no link replaced.
    QCOMPARE(entriesOf(tree.path(QStringLiteral("System"))), (QStringList{"Second.ini", "Unreal.ini"}));
    QCOMPARE(entriesOf(tree.path(QStringLiteral("real"))), made.isEmpty() ? QStringList{} : QStringList{"Unreal.ini"});
}

// Run as root, as a player may run the game's tools: the file keeps its owner and group.
void TestGameFiles::replacementKeepsOwnerAndGroup()
{
    // Giving a file another owner needs root, so other users skip this test.
    if (::geteuid() != 0)
        QSKIP("needs root to give the file another owner");
    const TestTree tree;
    tree.file(QStringLiteral("System/Unreal.ini"), "old");
    const QByteArray path = tree.path(QStringLiteral("System/Unreal.ini")).toUtf8();
    // A file made anew by a root process would be root's. The stat after the replacement shows
    // that these owner and group ids are carried over.
    QVERIFY(::chown(path.constData(), 4321, 4322) == 0);
    QCOMPARE(FileReplacement(HostPath(path), 1024).replace("new"), QString());
    struct stat info;
    QVERIFY(::stat(path.constData(), &info) == 0);
    QCOMPARE(info.st_uid, uid_t(4321));
    QCOMPARE(info.st_gid, gid_t(4322));
    QCOMPARE(readAll(QString::fromUtf8(path)), QByteArray("new"));
}

// In a child limited to files of 64 bytes, which SIGXFSZ would end: the write fails with its
// reason, and leaves the file and its folder as they were.
void TestGameFiles::settingsWritePastTheFileSizeLimitFails()
{
    const TestTree tree;
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), deathMatchIni);
    const Installation game = wineGame(tree);
    // The size limit is set only in the child, so the test process can still write its files
    // afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        // The rewritten settings are longer than 64 bytes, so the write passes the limit.
        const rlimit limited{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // The child exits with 0 only when the reason ends with "cannot be written: File too
        // large". _exit skips the exit handlers the child inherited from the test process.
        const QString why = BotSetting::of(game, 12, false).apply();
        ::_exit(why.endsWith(u"cannot be written: File too large") ? 0 : 1);
    }
    int status = 0;
    // WIFEXITED fails when a signal ended the child rather than an exit with a status.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child was ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 0);
    // The settings keep their old bytes, and the folder holds no temporary.
    QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))), deathMatchIni);
    QCOMPARE(entriesOf(tree.path(QStringLiteral("Unreal/System"))), QStringList{"Unreal.ini"});
}

// A write cut short by a kill leaves its new file beside the settings for good: the next write
// removes those of its own pattern, and nothing else.
void TestGameFiles::staleTemporariesOfSettingsWritesAreRemoved()
{
    const TestTree tree;
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), deathMatchIni);
    // These names must stay: a suffix that is too short, another file's name, a name without the
    // leading dot, and a character outside letters and digits. Only the two hidden Unreal.ini
    // names with six letters or digits match the pattern.
    const QStringList kept{".Unreal.ini.tarnwick-abc", ".User.ini.tarnwick-ab12CD", "Unreal.ini.tarnwick-ab12CD",
                           ".Unreal.ini.tarnwick-ab12C!"};
    for (const QString &name : kept + QStringList{".Unreal.ini.tarnwick-ab12CD", ".Unreal.ini.tarnwick-Zz9900"})
        tree.file(QStringLiteral("Unreal/System/") + name, QByteArray(100 * 1024, 'x'));
    // One successful bots write is enough to remove both names that fit the pattern.
    QCOMPARE(BotSetting::of(wineGame(tree), 12, false).apply(), QString());
    QStringList expected = kept + QStringList{"Unreal.ini"};
    expected.sort();
    QCOMPARE(entriesOf(tree.path(QStringLiteral("Unreal/System"))), expected);
}

// Each row names a kind of file that is refused, and the reason expected from both whyNot and
// replace.
void TestGameFiles::replacementRefusesFilesNotTheGames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("FIFO") << "fifo" << "not a regular file";
    QTest::newRow("folder") << "folder" << "not a regular file";
    // 2 MiB is more than the 1 MiB limit passed at construction.
    QTest::newRow("2 MB") << "large" << "larger than 1048576 bytes";
    QTest::newRow("read-only") << "read-only" << "read-only";
}

void TestGameFiles::replacementRefusesFilesNotTheGames()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const TestTree tree;
    const QString path = tree.path(QStringLiteral("Unreal.ini"));
    if (kind == u"fifo")
        QVERIFY(::mkfifo(path.toUtf8(), 0644) == 0);
    else if (kind == u"folder")
        tree.folder(QStringLiteral("Unreal.ini"));
    else
        tree.file(QStringLiteral("Unreal.ini"), QByteArray(kind == u"large" ? 2 * 1024 * 1024 : 10, 'x'));
    if (kind == u"read-only")
        QVERIFY(::chmod(path.toUtf8(), 0444) == 0);
    // The FIFO and the folder are not read. Opening a FIFO for reading blocks until a writer opens
    // it.
    const QByteArray before = kind == u"fifo" || kind == u"folder" ? QByteArray() : readAll(path);

    const FileReplacement replacement(HostPath(path.toUtf8()), 1024 * 1024);
    QCOMPARE(replacement.whyNot(), why);
    // replace returns the same reason that whyNot gave, and changes nothing.
    QCOMPARE(replacement.replace("new"), why);
    if (!before.isEmpty())
        QCOMPARE(readAll(path), before);
    // The tree still holds only the one entry, so a refusal leaves no temporary either.
    QCOMPARE(entriesOf(tree.path()), QStringList{"Unreal.ini"});
}

// Run with the failure shim refusing renames: the new file is written and flushed, then the
// rename fails.
void TestGameFiles::failedRenameLeavesTheOldFile()
{
    // The test runs only when the environment variable the failure shim reads is set to "rename".
    if (qgetenv("TARNWICK_FAIL") != "rename")
        QSKIP("runs with renames refused (CTest: gamefiles_rename_fails)");
    const TestTree tree;
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), deathMatchIni);
    const BotSetting setting = BotSetting::of(wineGame(tree), 12, false);
    QCOMPARE(setting.whyNot(), QString());
    const QString why = setting.apply();
    // The reason ends with the rename's error text and names the settings file.
    QVERIFY2(why.endsWith(u"cannot be replaced: Input/output error"), qPrintable(why));
    QVERIFY(why.contains(u"Unreal.ini"));
    // The old file stays whole, and the written temporary is gone from the folder.
    QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))), deathMatchIni);
    QCOMPARE(entriesOf(tree.path(QStringLiteral("Unreal/System"))), QStringList{"Unreal.ini"});
}

void TestGameFiles::botsAreWrittenOnlyWhenTheyDiffer()
{
    const TestTree tree;
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), deathMatchIni);
    tree.file(QStringLiteral("Unreal/System/Default.ini"), "[UnrealShare.DeathMatchGame]\nInitialBots=0\n");
    const Installation game = wineGame(tree);
    // Unreal.ini's 4 wins over Default.ini's 0, so asking for 4 without the flag changes nothing.
    QCOMPARE(BotSetting::of(game, 4, false).lines(), QList<QByteArray>{});
    // Same count but with the flag: only the bMultiPlayerBots line is needed.
    QCOMPARE(BotSetting::of(game, 4, true).lines(), QList<QByteArray>{"bMultiPlayerBots=True"});
    // Zero bots with the flag yields only InitialBots=0, without a bMultiPlayerBots line.
    QCOMPARE(BotSetting::of(game, 0, true).lines(), QList<QByteArray>{"InitialBots=0"});

    // Both values differ, so both lines are written.
    const BotSetting setting = BotSetting::of(game, 9, true);
    QCOMPARE(setting.lines(), (QList<QByteArray>{"InitialBots=9", "bMultiPlayerBots=True"}));
    // Unreal.ini exists, so the settings are not made from the defaults.
    QVERIFY(setting.madeFrom().isEmpty());
    QCOMPARE(setting.apply(), QString());
    QByteArray expected = deathMatchIni;
    // The new flag line lands right after the InitialBots line in the same section, with the
    // file's CRLF.
    expected.replace("InitialBots=4\r\n", "InitialBots=9\r\nbMultiPlayerBots=True\r\n");
    QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))), expected);
    // After the write, the file already holds 9 and the flag, so nothing is left to change.
    QCOMPARE(BotSetting::of(game, 9, true).lines(), QList<QByteArray>{});
}

void TestGameFiles::settingsFileIsMadeFromItsDefault()
{
    const TestTree tree;
    // The comment line shows that the copy keeps every line of the defaults.
    const QByteArray defaults = "; the game's defaults\n[UnrealShare.DeathMatchGame]\nInitialBots=0\n";
    tree.file(QStringLiteral("Unreal/System/Default.ini"), defaults);
    const BotSetting setting = BotSetting::of(wineGame(tree), 3, false);
    // With no Unreal.ini, the setting is built from Default.ini but is written to Unreal.ini.
    QVERIFY(setting.madeFrom().bytes().endsWith("/System/Default.ini"));
    QVERIFY(setting.file().bytes().endsWith("/System/Unreal.ini"));
    QCOMPARE(setting.apply(), QString());
    // Default.ini stays as it was. Unreal.ini is its bytes with only the value changed.
    QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Default.ini"))), defaults);
    QCOMPARE(readAll(tree.path(QStringLiteral("Unreal/System/Unreal.ini"))),
             QByteArray("; the game's defaults\n[UnrealShare.DeathMatchGame]\nInitialBots=3\n"));
}

void TestGameFiles::unwritableSettingsAreTold()
{
    const TestTree tree;
    tree.file(QStringLiteral("Unreal/System/Unreal.ini"), deathMatchIni);
    const QString path = tree.path(QStringLiteral("Unreal/System/Unreal.ini"));
    // With the file read-only, the reason is the path followed by ": read-only". apply returns
    // that reason and leaves the bytes as they were.
    QVERIFY(::chmod(path.toUtf8(), 0444) == 0);
    const BotSetting setting = BotSetting::of(wineGame(tree), 12, false);
    QCOMPARE(setting.whyNot(), path + QStringLiteral(": read-only"));
    QCOMPARE(setting.apply(), setting.whyNot());
    QCOMPARE(readAll(path), deathMatchIni);

    const TestTree empty;
    empty.folder(QStringLiteral("Unreal/System"));
    // Neither file exists, so the reason names Default.ini as unopenable, and nothing is created
    // in System.
    const BotSetting nothing = BotSetting::of(wineGame(empty), 12, false);
    QVERIFY2(nothing.whyNot().contains(u"Default.ini: cannot be opened"), qPrintable(nothing.whyNot()));
    QCOMPARE(entriesOf(empty.path(QStringLiteral("Unreal/System"))), QStringList{});
}

// Favourites and starts by file name, letter case ignored, kept apart for each game folder; a
// damaged record is an empty one, and the next change starts it again.
void TestGameFiles::playRecordKeepsFavouritesAndStarts()
{
    TestTree tree;
    tree.folder(QStringLiteral("one"));
    tree.folder(QStringLiteral("two"));
    // Both records keep their data under one data folder, each for its own game folder.
    const HostPath data(QFile::encodeName(tree.path(QStringLiteral("data"))));
    const PlayRecord one(data, HostPath(QFile::encodeName(tree.path(QStringLiteral("one")))));
    const PlayRecord two(data, HostPath(QFile::encodeName(tree.path(QStringLiteral("two")))));
    // A fixed time, so the stored time compares exactly.
    const QDateTime when(QDate(2026, 12, 13), QTime(21, 30), Qt::UTC);
    QCOMPARE(one.maps(), (QHash<QString, PlayRecord::Map>()));
    QCOMPARE(one.setFavourite(QStringLiteral("DM-Deck16.unr"), true), QString());
    // A different letter case reaches the same entry, which is keyed in lower case as
    // "dm-deck16.unr".
    QCOMPARE(one.played(QStringLiteral("dm-deck16.UNR"), when), QString());
    // Non-ASCII letters are lowered too, so the key is "dm-café.unr".
    QCOMPARE(one.played(QStringLiteral("DM-Café.unr"), when), QString());
    QCOMPARE(one.maps().value(QStringLiteral("dm-deck16.unr")), (PlayRecord::Map{true, when}));
    QCOMPARE(one.maps().value(QStringLiteral("dm-café.unr")), (PlayRecord::Map{false, when}));
    // The record of the second game folder stays empty.
    QCOMPARE(two.maps().size(), 0);
    // Clearing the favourite keeps the time of the last start.
    QCOMPARE(one.setFavourite(QStringLiteral("DM-Deck16.unr"), false), QString());
    QCOMPARE(one.maps().value(QStringLiteral("dm-deck16.unr")), (PlayRecord::Map{false, when}));

    // A cut-off document, a JSON array and bytes that are not JSON text are each read as an empty
    // record.
    for (const QByteArray &damaged : {QByteArray("{\"maps\": {\"dm-deck16.unr\": "), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        QFile file(QFile::decodeName(one.file().bytes()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        QCOMPARE(one.maps().size(), 0);
    }
    // The next change starts a fresh record, so only the new map remains.
    QCOMPARE(one.setFavourite(QStringLiteral("DM-Gloom.unr"), true), QString());
    QCOMPARE(one.maps().keys(), QStringList{"dm-gloom.unr"});
}

// Runs the tests under a QCoreApplication, with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGameFiles)
#include "tst_gamefiles.moc"
