#include "downloadwriter.h"
#include "mapfixture.h"
#include "testtree.h"

#include "platform/downloads/downloadremoval.h"
#include "platform/downloads/entrypath.h"
#include "platform/downloads/installrecord.h"
#include "platform/files/datafolder.h"
#include "platform/downloads/installjournal.h"
#include "platform/downloads/mapinstaller.h"
#include "platform/downloads/umodfile.h"
#include "platform/games/installations.h"
#include "platform/mapinfo/bytesource.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/dependencycheck.h"
#include "platform/packages/packageindex.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <thread>
#include <clocale>
#include <functional>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ArchiveFormat)
Q_DECLARE_METATYPE(DownloadEntries)
Q_DECLARE_METATYPE(UmodLies)

Q_DECLARE_METATYPE(QList<ZipName>)

class TestDownloads : public QObject
{
    Q_OBJECT
private slots:
    // The installs' journals go to a folder of the test's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }
    void entryPaths_data();
    void entryPaths();
    void everyFileLandsWhereTheGameLooks_data();
    void everyFileLandsWhereTheGameLooks();
    void looseFilesInstallAlone();
    void filesThereAlready_data();
    void filesThereAlready();
    void modInstallerPathsAreHonouredWhereTheyFit();
    void leftoversAreSwept();
    void playersLinksAreFollowed_data();
    void playersLinksAreFollowed();
    void onlyBuiltInDecompressors_data();
    void onlyBuiltInDecompressors();
    void zipNamesInAnyLocale_data();
    void zipNamesInAnyLocale();
    void hostileDownloadsAreRefused_data();
    void hostileDownloadsAreRefused();
    void fullDiskLeavesTheInstallationAsItWas();
    void failedRenameTakesBackEveryRename();
    void progressIsToldAndACancelTakesAllBack();
    void installsIntoOneGameFolderWaitForEachOther();
    void interruptedInstallIsTakenBack_data();
    void interruptedInstallIsTakenBack();
    void withoutAnInstallationNothingIsInstalled();
    void installsAreRecorded();
    void damagedRecordReadsAsEmpty();
    void removal_data();
    void removal();
    void failedRemovalLeavesAllAsItWas();
    void interruptedRemovalIsTakenBack_data();
    void interruptedRemovalIsTakenBack();

private:
    QTemporaryDir m_data;
};

namespace {

const QByteArray settings = "[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\n"
                            "Paths[2]=..\\Textures\\*.utx\r\nPaths[3]=..\\Sounds\\*.uax\r\nPaths[4]=..\\Music\\*.umx\r\n"
                            "Paths[5]=..\\Textures2\\*.utx\r\nPaths[6]=C:\\Elsewhere\\*.unr\r\n";

// A Windows installation in a Wine prefix below the tree, at C:\Unreal, with the game's
// folders, a second texture folder, and a map folder outside the game folder.
struct Game
{
    explicit Game(const TestTree &tree) : m_tree(tree)
    {
        tree.folder("prefix/dosdevices");
        tree.link("prefix/dosdevices/c:", "../drive_c");
        tree.file("prefix/drive_c/Unreal/System/Unreal.exe", "MZ");
        tree.file("prefix/drive_c/Unreal/System/Unreal.ini", settings);
        tree.file("prefix/drive_c/Unreal/System/Engine.u", "engine");
        for (const char *folder : {"Maps", "Textures", "Textures2", "Sounds", "Music"})
            tree.folder(QStringLiteral("prefix/drive_c/Unreal/") + QLatin1String(folder));
        tree.folder("prefix/drive_c/Elsewhere");
        installation.source = Installation::Source::WinePrefix;
        installation.prefix = HostPath(QFile::encodeName(tree.path("prefix")));
        installation.gameFolder = installation.prefix / "drive_c/Unreal";
    }

    QString path(const QString &relative) const { return m_tree.path("prefix/drive_c/Unreal/" + relative); }
    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // Every entry below the drive with its size and hash, so that a changed, added or left-over
    // byte shows.
    QStringList listing() const
    {
        QStringList entries;
        QDirIterator it(m_tree.path("prefix/drive_c"), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            QFile file(entry);
            const QByteArray hash = QFileInfo(entry).isFile() && file.open(QIODevice::ReadOnly)
                ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                : QByteArray("folder");
            entries << entry.mid(m_tree.path().size()) + u' ' + QString::number(QFileInfo(entry).size()) + u' ' + QString::fromLatin1(hash);
        }
        entries.sort();
        return entries;
    }
    InstallOutcome install(const QString &download) const
    {
        return installDownloads(&installation, {HostPath(QFile::encodeName(download))});
    }
    RemovalOutcome remove(const QString &name) const { return removeDownload(&installation, name); }
    QList<RecordedDownload> recorded() const { return InstallRecord(tarnwickDataFolder(), installation.gameFolder).downloads(); }

    Installation installation;

private:
    const TestTree &m_tree;
};

// Runs the work in a child process, with the shim's signal chosen, and returns the signal that
// ended the child; 0 when it ended on its own.
int signalEndingChild(int signal, const std::function<void()> &work)
{
    qputenv("TARNWICK_SIGNAL", QByteArray::number(signal));
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

QString downloadFile(const TestTree &tree, const QString &name, const QByteArray &bytes)
{
    tree.file("downloads/" + name, bytes);
    return tree.path("downloads/" + name);
}

// The texture package the real map takes its city textures from, holding each of them.
QByteArray cityTextures()
{
    MemoryBytes map(realMap());
    QList<QList<QByteArray>> city;
    for (const QByteArray &object : readMapInfo(map, MapReading::WithImports).needs.objects.chopped(1).split('\n')) {
        if (object.startsWith("city."))
            city.append(object.split('.').mid(1));
    }
    return packageHolding(city);
}

const QByteArray readme = "SCR-CityStreet\r\nA street of the city, for soccer.\r\n";

DownloadEntries mapWithTexturesAndReadme(const QByteArray &mapPath, const QByteArray &texturePath, const QByteArray &readmePath)
{
    return {file(mapPath, realMap()), file(texturePath, cityTextures()), file(readmePath, readme)};
}

QByteArray downloadOf(ArchiveFormat format, const DownloadEntries &entries)
{
    return archiveOf(format, entries);
}

} // namespace

void TestDownloads::entryPaths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArrayList>("folders");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("failure");

    QTest::newRow("plain") << QByteArray("Maps/DM-Foo.unr") << QByteArrayList{"Maps"} << QByteArray("DM-Foo.unr") << QString();
    QTest::newRow("backslashes, dots and doubled separators")
        << QByteArray("./Pack\\\\Maps/./DM-Foo.unr") << QByteArrayList{"Pack", "Maps"} << QByteArray("DM-Foo.unr") << QString();
    QTest::newRow("a folder's own entry") << QByteArray("Maps/") << QByteArrayList{"Maps"} << QByteArray() << QString();
    QTest::newRow("up and out") << QByteArray("../../x.u") << QByteArrayList() << QByteArray() << "a path that leads out of its folder (..)";
    QTest::newRow("up in the middle") << QByteArray("Maps/../../x.u") << QByteArrayList() << QByteArray()
                                      << "a path that leads out of its folder (..)";
    QTest::newRow("absolute") << QByteArray("/etc/x") << QByteArrayList() << QByteArray() << "an absolute path";
    QTest::newRow("drive letter") << QByteArray("C:\\x.u") << QByteArrayList() << QByteArray() << "a path on a drive letter";
    QTest::newRow("network") << QByteArray("\\\\server\\share\\x.u") << QByteArrayList() << QByteArray() << "a network path";
    QTest::newRow("a colon inside") << QByteArray("Maps/a:b.unr") << QByteArrayList() << QByteArray() << "a name that Windows does not allow";
    QTest::newRow("a device name") << QByteArray("Maps/CON.unr") << QByteArrayList() << QByteArray() << "a name that Windows does not allow";
    QTest::newRow("a device name in lower case") << QByteArray("lpt1") << QByteArrayList() << QByteArray() << "a name that Windows does not allow";
    QTest::newRow("a trailing dot") << QByteArray("Maps./x.unr") << QByteArrayList() << QByteArray() << "a name that Windows does not allow";
    QTest::newRow("a control character") << QByteArray("x\x01.unr") << QByteArrayList() << QByteArray() << "a name that Windows does not allow";
    QTest::newRow("a console-like name is fine") << QByteArray("CONSOLE.unr") << QByteArrayList() << QByteArray("CONSOLE.unr") << QString();
}

void TestDownloads::entryPaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArrayList, folders);
    QFETCH(QByteArray, name);
    QFETCH(QString, failure);
    const EntryPath parsed = EntryPath::of(path);
    QCOMPARE(parsed.failure, failure);
    if (failure.isEmpty()) {
        QCOMPARE(parsed.folders, folders);
        QCOMPARE(parsed.name, name);
    }
}

void TestDownloads::everyFileLandsWhereTheGameLooks_data()
{
    QTest::addColumn<QString>("downloadName");
    QTest::addColumn<QByteArray>("download");

    for (const auto &[format, extension] : {std::pair(ArchiveFormat::Zip, ".zip"), std::pair(ArchiveFormat::SevenZip, ".7z"),
                                            std::pair(ArchiveFormat::Tar, ".tar")}) {
        const QString name = QStringLiteral("SCR-CityStreet") + QLatin1String(extension);
        QTest::addRow("%s, in the game's folders", extension)
            << name << downloadOf(format, mapWithTexturesAndReadme("Maps/SCR-CityStreet.unr", "Textures/city.utx", "Help/ReadMe.txt"));
        QTest::addRow("%s, in a folder of its own", extension)
            << name << downloadOf(format, mapWithTexturesAndReadme("SCR-CityStreet/SCR-CityStreet.unr", "SCR-CityStreet/city.utx",
                                                                  "SCR-CityStreet/ReadMe.txt"));
        QTest::addRow("%s, loose", extension)
            << name << downloadOf(format, mapWithTexturesAndReadme("SCR-CityStreet.unr", "city.utx", "ReadMe.txt"));
    }
    QTest::newRow(".umod") << "SCR-CityStreet.umod"
                           << umodOf(mapWithTexturesAndReadme("Maps\\SCR-CityStreet.unr", "Textures\\city.utx", "Help\\ReadMe.txt")
                                     + DownloadEntries{file("System\\Manifest.ini", "[Setup]\r\nProduct=SCR-CityStreet\r\n"),
                                                       file("System\\Manifest.int", "[Setup]\r\nLocalProduct=SCR-CityStreet\r\n")});
}

// The map, its textures and its readme each go where the game looks, and the map then finds
// its textures.
void TestDownloads::everyFileLandsWhereTheGameLooks()
{
    QFETCH(QString, downloadName);
    QFETCH(QByteArray, download);
    TestTree tree;
    const Game game(tree);
    const InstallOutcome outcome = game.install(downloadFile(tree, downloadName, download));

    QStringList installed = outcome.lines().filter(QStringLiteral("installed "));
    installed.sort();
    QCOMPARE(installed, (QStringList{"installed Help/ReadMe.txt", "installed Maps/SCR-CityStreet.unr", "installed Textures/city.utx"}));
    QVERIFY(outcome.complete);
    QCOMPARE(game.read("Maps/SCR-CityStreet.unr"), realMap());
    QCOMPARE(game.read("Textures/city.utx"), cityTextures());
    QCOMPARE(game.read("Help/ReadMe.txt"), readme);
    QVERIFY(!game.listing().join(u'\n').contains(u".tarnwick-"));
    if (downloadName.endsWith(u".umod")) {
        QCOMPARE(outcome.lines().filter(QStringLiteral("Manifest")).size(), 2);
        QCOMPARE(game.read("System/Manifest.ini"), QByteArray("(missing)"));
    }

    MemoryBytes map(realMap());
    const MapInfo info = readMapInfo(map, MapReading::WithImports);
    const DependencyReport report = DependencyCheck(*PackageIndex::ofInstallation(game.installation)).check(info.needs);
    for (const DependencyReport::Missing &missing : report.missing)
        QVERIFY2(missing.package != "city", "the map does not find the textures installed with it");
    for (const DependencyReport::Lacking &lacking : report.lacking)
        QVERIFY(!lacking.object.startsWith("city."));
}

void TestDownloads::looseFilesInstallAlone()
{
    TestTree tree;
    const Game game(tree);
    const InstallOutcome map = game.install(downloadFile(tree, "SCR-CityStreet.unr", realMap()));
    const InstallOutcome textures = game.install(downloadFile(tree, "City.UTX", cityTextures()));
    QCOMPARE(map.lines(), QStringList{"installed Maps/SCR-CityStreet.unr"});
    QCOMPARE(textures.lines(), QStringList{"installed Textures/City.UTX"});
    QVERIFY(map.complete && textures.complete);
    QCOMPARE(game.read("Textures/City.UTX"), cityTextures());
}

void TestDownloads::filesThereAlready_data()
{
    QTest::addColumn<QString>("existing");      // below the game folder
    QTest::addColumn<QByteArray>("existingBytes");
    QTest::addColumn<DownloadEntries>("entries");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("installed");        // the download's other files are in place
    QTest::addColumn<bool>("complete");

    const DownloadEntries entries = mapWithTexturesAndReadme("SCR-CityStreet.unr", "city.utx", "ReadMe.txt");
    QTest::newRow("the same bytes") << "Maps/SCR-CityStreet.unr" << realMap() << entries
                                    << QStringList{"skipped SCR-CityStreet.unr: already installed", "installed Textures/city.utx",
                                                   "installed Help/ReadMe.txt"}
                                    << true << true;
    QTest::newRow("the same bytes under another case")
        << "Maps/scr-citystreet.UNR" << realMap() << entries
        << QStringList{"skipped SCR-CityStreet.unr: already installed", "installed Textures/city.utx", "installed Help/ReadMe.txt"} << true
        << true;
    QTest::newRow("other bytes in a package")
        << "Textures/CITY.utx" << QByteArray("the player's own city") << entries
        << QStringList{"skipped city.utx: Textures/city.utx is there already with other bytes, and is not replaced",
                       "skipped SCR-CityStreet.zip: nothing of it was installed"}
        << false << false;
    QTest::newRow("other bytes in a readme: the rest installs")
        << "Help/readme.txt" << QByteArray("the game's own") << entries
        << QStringList{"skipped ReadMe.txt: Help/ReadMe.txt is there already with other bytes, and is not replaced",
                       "installed Maps/SCR-CityStreet.unr", "installed Textures/city.utx"}
        << true << true;
    QTest::newRow("no Help folder to be made: the readme alone is left out")
        << "Help" << QByteArray("a file where the folder would be") << entries
        << QStringList{"skipped ReadMe.txt: the folder Help cannot be made: File exists", "installed Maps/SCR-CityStreet.unr",
                       "installed Textures/city.utx"}
        << true << true;
    QTest::newRow("a mod's settings over others")
        << "System/Mod.ini" << QByteArray("[Mod]\r\nSpeed=2\r\n")
        << DownloadEntries{file("SCR-CityStreet.unr", realMap()), file("System/mod.INI", "[Mod]\r\n")}
        << QStringList{"skipped System/mod.INI: System/mod.INI is there already with other bytes, and is not replaced",
                       "skipped SCR-CityStreet.zip: nothing of it was installed"}
        << false << false;
    QTest::newRow("the game's own settings, with or without the player's")
        << "System/User.ini" << QByteArray("[Engine.Input]\r\n")
        << DownloadEntries{file("SCR-CityStreet.unr", realMap()), file("System/Unreal.ini", "[Core.System]\r\n"), file("USER.INI", "")}
        << QStringList{"skipped System/Unreal.ini: the game's own settings are the player's, and are never installed",
                       "skipped USER.INI: the game's own settings are the player's, and are never installed",
                       "installed Maps/SCR-CityStreet.unr"}
        << true << true;
    QTest::newRow("one name twice with other bytes")
        << "" << QByteArray() << DownloadEntries{file("A/city.utx", cityTextures()), file("B/City.utx", "other")}
        << QStringList{"skipped B/City.utx: another file of that name is in the download",
                       "skipped SCR-CityStreet.zip: nothing of it was installed"}
        << false << false;
    // The game finds a package by its name alone: a download's file named as one the game has
    // would take its place (Maps is searched before Textures, and GenFX.unr would stand for
    // GenFX); it is left out, and the rest installs.
    QTest::newRow("a map named as a texture package the game has")
        << "Textures/GenFX.utx" << packageHolding({{"Effects", "Flare3"}})
        << DownloadEntries{file("SCR-CityStreet.unr", realMap()), file("GenFX.unr", "a map"), file("ReadMe.txt", readme)}
        << QStringList{"skipped GenFX.unr: the game already has a package GenFX (Textures/GenFX.utx)",
                       "installed Maps/SCR-CityStreet.unr", "installed Help/ReadMe.txt"}
        << true << false;
    QTest::newRow("a map named as the engine's code, in another case")
        << "" << QByteArray() << DownloadEntries{file("Maps/ENGINE.unr", "a map"), file("SCR-CityStreet.unr", realMap())}
        << QStringList{"skipped Maps/ENGINE.unr: the game already has a package ENGINE (System/Engine.u)",
                       "installed Maps/SCR-CityStreet.unr"}
        << true << false;
    QTest::newRow("two packages of one name in the download")
        << "" << QByteArray() << DownloadEntries{file("city.utx", cityTextures()), file("Maps/City.unr", "a map")}
        << QStringList{"skipped Maps/City.unr: the download holds another package City (Textures/city.utx)",
                       "installed Textures/city.utx"}
        << true << false;
    // The game's file system ignores the case of every letter, accented ones too.
    QTest::newRow("case twins beyond ASCII in the download")
        << "" << QByteArray()
        << DownloadEntries{file("Maps/DM-\xC3\x89t\xC3\xA9.unr", "one"), file("Maps/DM-\xC3\xA9T\xC3\x89.unr", "two")}
        << QStringList{"skipped Maps/DM-\u00E9T\u00C9.unr: another file of that name is in the download",
                       "skipped SCR-CityStreet.zip: nothing of it was installed"}
        << false << false;
    QTest::newRow("a case twin beyond ASCII of a file there")
        << "Maps/DM-\u00C9t\u00E9.unr" << QByteArray("the player's own") << DownloadEntries{file("DM-\xC3\xA9T\xC3\x89.unr", "two")}
        << QStringList{"skipped DM-\u00E9T\u00C9.unr: Maps/DM-\u00E9T\u00C9.unr is there already with other bytes, and is not replaced",
                       "skipped SCR-CityStreet.zip: nothing of it was installed"}
        << false << false;
    QTest::newRow("one name twice with the same bytes")
        << "" << QByteArray() << DownloadEntries{file("A/city.utx", cityTextures()), file("B/City.utx", cityTextures())}
        << QStringList{"skipped B/City.utx: in the download twice", "installed Textures/city.utx"} << true << true;
}

// Nothing is replaced: the same bytes are already installed, other bytes are told; a package
// that cannot be installed keeps the whole download out, a readme only itself.
void TestDownloads::filesThereAlready()
{
    QFETCH(QString, existing);
    QFETCH(QByteArray, existingBytes);
    QFETCH(DownloadEntries, entries);
    QFETCH(QStringList, lines);
    QFETCH(bool, installed);
    QFETCH(bool, complete);
    TestTree tree;
    const Game game(tree);
    if (!existing.isEmpty())
        tree.file("prefix/drive_c/Unreal/" + existing, existingBytes);
    const QStringList before = game.listing();
    const InstallOutcome outcome = game.install(downloadFile(tree, "SCR-CityStreet.zip", archiveOf(ArchiveFormat::Zip, entries)));
    QCOMPARE(outcome.lines(), lines);
    QCOMPARE(outcome.complete, complete);
    if (!existing.isEmpty())
        QCOMPARE(game.read(existing), existingBytes);
    if (!installed)
        QCOMPARE(game.listing(), before);
    QVERIFY(!game.listing().join(u'\n').contains(u".tarnwick-"));
}

// Temporary files of installs that no longer run are removed as an install first looks at their
// folder; those of an install that runs (its journal locked), and look-alikes, stay.
void TestDownloads::leftoversAreSwept()
{
    TestTree tree;
    const Game game(tree);
    const QString journals = QFile::decodeName(InstallJournal::defaultFolder().bytes());
    QDir().mkpath(journals);
    const QStringList kept{".DM-Live.unr.tarnwick-zz9", "DM-Old.unr.tarnwick-abc123", ".DM-Old.unr.tarnwick-ABC", ".notes"};
    for (const QString &name : kept + QStringList{".DM-Old.unr.tarnwick-abc123"})
        tree.file("prefix/drive_c/Unreal/Maps/" + name, "x");
    // A running install's journal: locked, and naming its temporary file.
    const QString live = journals + QStringLiteral("/install-1-live.journal");
    QFile journal(live);
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("T " + QFile::encodeName(game.path("Maps/.DM-Live.unr.tarnwick-zz9")).toBase64() + ' '
                  + QFile::encodeName(game.path("Maps/DM-Live.unr")).toBase64() + " 1 2\n");
    journal.flush();
    QCOMPARE(::flock(journal.handle(), LOCK_EX), 0);
    const InstallOutcome outcome = game.install(downloadFile(tree, "New.zip", archiveOf(ArchiveFormat::Zip, {file("DM-New.unr", "new")})));
    QCOMPARE(outcome.lines(), QStringList{"installed Maps/DM-New.unr"});
    QStringList expected = kept + QStringList{"DM-New.unr"};
    expected.sort();
    QStringList found = QDir(game.path("Maps")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    found.sort();
    QCOMPARE(found, expected);
    journal.close();
    QFile::remove(live);
}

void TestDownloads::playersLinksAreFollowed_data()
{
    QTest::addColumn<QString>("folder"); // the game folder's folder the player moved and linked
    QTest::addColumn<QByteArray>("entry");

    QTest::newRow("Maps") << "Maps" << QByteArray("DM-Far.unr");
    QTest::newRow("Textures") << "Textures" << QByteArray("Far.utx");
    QTest::newRow("Sounds") << "Sounds" << QByteArray("Far.uax");
    QTest::newRow("Music") << "Music" << QByteArray("Far.umx");
    QTest::newRow("System") << "System" << QByteArray("Far.int");
    QTest::newRow("Help") << "Help" << QByteArray("Far.txt");
}

// The player's own folders are theirs to lay out: one moved to another disk and linked in its
// place is where the download's files of its kind go, as the game finds them there.
void TestDownloads::playersLinksAreFollowed()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, entry);
    TestTree tree;
    const Game game(tree);
    tree.folder("prefix/drive_c/Unreal/Help");
    tree.folder("otherdisk");
    const QString moved = tree.path("otherdisk/" + folder);
    QVERIFY(QDir().rename(game.path(folder), moved));
    tree.link("prefix/drive_c/Unreal/" + folder, moved);
    const InstallOutcome outcome = game.install(downloadFile(tree, "Far.zip", archiveOf(ArchiveFormat::Zip, {file(entry, "far")})));
    QCOMPARE(outcome.lines(), QStringList{"installed " + folder + u'/' + QString::fromLatin1(entry)});
    QCOMPARE(outcome.complete, true);
    QFile placed(moved + u'/' + QString::fromLatin1(entry));
    QVERIFY(placed.open(QIODevice::ReadOnly));
    QCOMPARE(placed.readAll(), QByteArray("far"));
    QVERIFY(QFileInfo(game.path(folder)).isSymLink());
}

void TestDownloads::onlyBuiltInDecompressors_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<QStringList>("lines");

    // A tar of the map, compressed by libarchive's own writers.
    const auto compressedTar = [](const char *filter) {
        archive *writer = archive_write_new();
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_by_name(writer, filter);
        QByteArray out(8 * 1024 * 1024, Qt::Uninitialized);
        size_t used = 0;
        archive_write_open_memory(writer, out.data(), size_t(out.size()), &used);
        const QByteArray map = realMap();
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, "Maps/SCR-CityStreet.unr");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, map.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, map.constData(), size_t(map.size()));
        archive_entry_free(entry);
        archive_write_close(writer);
        archive_write_free(writer);
        out.truncate(qsizetype(used));
        return out;
    };
    for (const char *filter : {"gzip", "bzip2", "xz", "lzma", "zstd"})
        QTest::newRow(filter) << compressedTar(filter) << QStringList{"installed Maps/SCR-CityStreet.unr"};
    const QString refused = QStringLiteral("skipped Pack.zip: it needs an outside program to unpack, which Tarnwick never starts");
    // Each compression's own header, as its program writes it.
    const auto headed = [](const char *header, int length) -> QByteArray { return QByteArray(header, length) + QByteArray(200, '\x01'); };
    QTest::newRow("lrzip") << headed("LRZI\x00\x06", 6) << QStringList{refused};
    QTest::newRow("lzop") << headed("\x89LZO\x00\r\n\x1a\n", 9) << QStringList{refused};
    QTest::newRow("grzip") << headed("GRZipII\x00\x02\x04:)", 12) << QStringList{refused};
}

// Reading a download never starts a program: the stand-ins of the outside decompressors on the
// search path would leave a mark.
void TestDownloads::onlyBuiltInDecompressors()
{
    QFETCH(QByteArray, download);
    QFETCH(QStringList, lines);
    TestTree tree;
    const Game game(tree);
    for (const char *program : {"lrzip", "lzop", "grzip", "lz4", "gzip", "xz", "zstd", "bzip2"}) {
        const QString stub = QStringLiteral("bin/") + QLatin1String(program);
        tree.file(stub, "#!/bin/sh\ntouch \"" + QFile::encodeName(tree.path("ran")) + "\"\ncat\n");
        QFile::setPermissions(tree.path(stub), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tree.path("bin")) + ':' + path);
    const InstallOutcome outcome = game.install(downloadFile(tree, "Pack.zip", download));
    qputenv("PATH", path);
    QCOMPARE(outcome.lines(), lines);
    QVERIFY(!QFile::exists(tree.path("ran")));
}

void TestDownloads::zipNamesInAnyLocale_data()
{
    QTest::addColumn<QList<ZipName>>("files");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");

    QTest::newRow("flagged as UTF-8") << QList<ZipName>{{"Maps/DM-Caf\xC3\xA9.unr", "map", true}}
                                      << QStringList{"installed Maps/DM-Caf\u00E9.unr"} << true;
    QTest::newRow("unflagged, in code page 437") << QList<ZipName>{{"DM-Caf\x82.unr", "map", false}}
                                                 << QStringList{"installed Maps/DM-Caf\u00E9.unr"} << true;
    QTest::newRow("unflagged, a letter Windows-1252 writes otherwise")
        << QList<ZipName>{{"DM-Br\x81" "cke.unr", "map", false}} << QStringList{"installed Maps/DM-Br\u00FCcke.unr"} << true;
    QTest::newRow("both in one zip")
        << QList<ZipName>{{"DM-\xC3\x9C" "ber.unr", "one", true}, {"DM-\x9A" "nter.unr", "two", false}}
        << QStringList{"installed Maps/DM-\u00DCber.unr", "installed Maps/DM-\u00DCnter.unr"} << true;
    QTest::newRow("nothing in it") << QList<ZipName>{} << QStringList{"nothing to install in Names.zip"} << false;
}

// In the C locale a player may run in, as in any other: no name is dropped or changed.
void TestDownloads::zipNamesInAnyLocale()
{
    QFETCH(QList<ZipName>, files);
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    const QByteArray locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    TestTree tree;
    const Game game(tree);
    const InstallOutcome outcome = game.install(downloadFile(tree, "Names.zip", storedZip(files)));
    std::setlocale(LC_ALL, locale.constData());
    QCOMPARE(outcome.lines(), lines);
    QCOMPARE(outcome.complete, complete);
    for (const QString &line : lines) {
        if (line.startsWith(u"installed "))
            QVERIFY2(QFile::exists(game.path(line.mid(10))), qPrintable(line));
    }
}

// A mod installer's folder is kept where the game searches it for that kind of file; elsewhere
// the file goes by its extension. Code's text goes beside the code.
void TestDownloads::modInstallerPathsAreHonouredWhereTheyFit()
{
    TestTree tree;
    const Game game(tree);
    const DownloadEntries entries{file("Textures2\\Extra.utx", "extra"), file("Maps\\Wrong.utx", "wrong"),
                                  file("System\\Mod.u", "code"), file("System\\Mod.int", "text"), file("Music\\Tune.umx", "tune"),
                                  file("Help\\Mod\\Shot.bmp", "BM")};
    const InstallOutcome outcome = game.install(downloadFile(tree, "Mod.umod", umodOf(entries)));
    QCOMPARE(outcome.lines(), (QStringList{"installed Textures2/Extra.utx", "installed Textures/Wrong.utx", "installed System/Mod.u",
                                         "installed System/Mod.int", "installed Music/Tune.umx", "installed Help/Shot.bmp"}));
    QCOMPARE(game.read("Textures2/Extra.utx"), QByteArray("extra"));
}

void TestDownloads::hostileDownloadsAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<QString>("line"); // the start of a line; libarchive reads a zip's backslashes as slashes

    const DownloadEntry map = file("SCR-CityStreet.unr", realMap());
    const auto zip = [](const DownloadEntries &entries) { return archiveOf(ArchiveFormat::Zip, entries); };
    const auto tar = [](const DownloadEntries &entries) { return archiveOf(ArchiveFormat::Tar, entries); };
    QTest::newRow("out through ..") << "Hostile.zip" << zip({map, file("../../x.u", "code")})
                                    << "skipped ../../x.u: a path that leads out of its folder (..)";
    QTest::newRow("an absolute path") << "Hostile.zip" << tar({map, file("/etc/x", "x")}) << "skipped /etc/x: an absolute path";
    QTest::newRow("a drive letter") << "Hostile.zip" << zip({map, file("C:\\x.u", "code")}) << "skipped C:/x.u: a path on a drive letter";
    QTest::newRow("a network path") << "Hostile.zip" << zip({map, file("\\\\server\\x.u", "code")}) << "skipped //server/x.u: a network path";
    QTest::newRow("a name Windows forbids") << "Hostile.zip" << zip({map, file("Maps/AUX.unr", "x")}) << "skipped Maps/AUX.unr: a name that Windows does not allow";
    QTest::newRow("a link") << "Hostile.zip" << tar({map, {"Maps/Link.unr", {}, DownloadEntry::Kind::Link, "/etc/passwd", 0}}) << "skipped Maps/Link.unr: a link";
    QTest::newRow("a hard link") << "Hostile.zip" << tar({map, {"Maps/Hard.unr", {}, DownloadEntry::Kind::HardLink, "SCR-CityStreet.unr", 0}})
                                 << "skipped Maps/Hard.unr: a hard link";
    QTest::newRow("a pipe") << "Hostile.zip" << tar({map, {"Maps/Pipe.unr", {}, DownloadEntry::Kind::Fifo, {}, 0}}) << "skipped Maps/Pipe.unr: a device or pipe, not a file";
    QTest::newRow("a 10 GB sparse entry")
        << "Hostile.zip" << tar({map, {"Textures/Huge.utx", "start", DownloadEntry::Kind::Sparse, {}, qint64(10) * 1024 * 1024 * 1024}})
        << "skipped Textures/Huge.utx: the download would unpack to more than 4 GB";
    QTest::newRow("1,000 to 1") << "Hostile.zip" << zip({map, file("Textures/Zeros.utx", QByteArray(64 * 1024 * 1024, '\0'))})
                                << "skipped Textures/Zeros.utx: the download would unpack to more than 200 times its own size";
    const QByteArray whole = zip({map, file("city.utx", cityTextures())});
    QTest::newRow("a truncated zip") << "Hostile.zip" << whole.left(whole.size() * 2 / 3) << "skipped SCR-CityStreet.unr: the archive is damaged";
    const QByteArray sevenZip = archiveOf(ArchiveFormat::SevenZip, {map, file("city.utx", cityTextures())});
    QTest::newRow("a truncated 7z") << "Hostile.zip" << sevenZip.left(sevenZip.size() - 100) << "skipped Hostile.zip: the archive is damaged: it cannot be read to its end";
    QTest::newRow("not an archive") << "Hostile.zip" << QByteArray("PK not really") << "skipped Hostile.zip: not an archive Tarnwick can read";

    const DownloadEntries umodEntries{file("Maps\\SCR-CityStreet.unr", realMap()), file("Textures\\city.utx", cityTextures())};
    QTest::newRow("a wrong total size") << "Hostile.umod" << umodOf(umodEntries, {1, 0, 0})
                                        << QStringLiteral("skipped Hostile.umod: the installer says it is %1 bytes long, but it is %2")
                                               .arg(umodOf(umodEntries).size() + 1)
                                               .arg(umodOf(umodEntries).size());
    QTest::newRow("an offset past its end") << "Hostile.umod" << umodOf(umodEntries, {0, 1'000'000, 0})
                                            << "skipped Hostile.umod: Textures\\city.utx lies past the installer's files";
    QTest::newRow("a count past its end") << "Hostile.umod" << umodOf(umodEntries, {0, 0, 1'000}) << "skipped Hostile.umod: its file count runs past its end";
    QTest::newRow("a truncated .umod") << "Hostile.umod" << umodOf(umodEntries).left(5000) << "skipped Hostile.umod: not a mod installer";
    QTest::newRow("a name neither UTF-8 nor Windows-1252")
        << "Hostile.umod" << umodOf({file("Maps\\Bad\x81\xC0.unr", "x")})
        << "skipped Hostile.umod: file 1 of its list has a name that is neither UTF-8 nor Windows-1252";
    QTest::newRow("a .umod path out of the game folder") << "Hostile.umod" << umodOf({file("..\\..\\x.u", "code")})
                                                   << "skipped ..\\..\\x.u: a path that leads out of its folder (..)";
}

// A hostile or damaged download installs nothing, whatever came before the bad entry, and
// says why.
void TestDownloads::hostileDownloadsAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, download);
    QFETCH(QString, line);
    TestTree tree;
    const Game game(tree);
    const QStringList before = game.listing();
    const InstallOutcome outcome = game.install(downloadFile(tree, name, download));
    const QStringList lines = outcome.lines();
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&line](const QString &l) { return l.startsWith(line); }),
             qPrintable(lines.join(u'\n')));
    QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^installed "))).isEmpty());
    QVERIFY(!outcome.complete);
    QCOMPARE(game.listing(), before);
}

// A write the disk refuses partway (here the process's file size limit) takes back every file.
void TestDownloads::fullDiskLeavesTheInstallationAsItWas()
{
    TestTree tree;
    const Game game(tree);
    const QString download = downloadFile(tree, "SCR-CityStreet.zip",
                                          archiveOf(ArchiveFormat::Zip, {file("Small.utx", "small"), file("SCR-CityStreet.unr", realMap())}));
    const QStringList before = game.listing();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const rlimit limited{64 * 1024, old.rlim_max};
    // The install ignores SIGXFSZ itself, so that the write fails with its reason.
    setrlimit(RLIMIT_FSIZE, &limited);
    const InstallOutcome outcome = game.install(download);
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(outcome.lines(), (QStringList{"skipped SCR-CityStreet.unr: File too large", "skipped SCR-CityStreet.zip: nothing of it was installed"}));
    QCOMPARE(game.listing(), before);
}

// Renames that fail after the first two: the two already in place are taken back.
void TestDownloads::failedRenameTakesBackEveryRename()
{
    if (qgetenv("TARNWICK_FAIL") != "rename")
        QSKIP("runs with renames refused after the first two (CTest: downloads_rename_fails)");
    TestTree tree;
    const Game game(tree);
    const QStringList before = game.listing();
    const DownloadEntries entries{file("A.unr", "a"), file("B.unr", "b"), file("C.utx", "c"), file("D.uax", "d")};
    const InstallOutcome outcome = game.install(downloadFile(tree, "Four.zip", archiveOf(ArchiveFormat::Zip, entries)));
    QCOMPARE(outcome.lines(), (QStringList{"skipped C.utx: it could not be put in place: Input/output error",
                                         "skipped Four.zip: nothing of it was installed"}));
    QCOMPARE(game.listing(), before);
}

// The install tells how far into the download it has come, file by file, and a cancel asked
// for halfway leaves the installation as it was.
void TestDownloads::progressIsToldAndACancelTakesAllBack()
{
    TestTree tree;
    const Game game(tree);
    // Bytes that do not compress, so that reading goes on through the download.
    QRandomGenerator random(7);
    const auto noise = [&random] {
        QByteArray bytes(100000, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes;
    };
    const DownloadEntries entries{file("A.unr", noise()), file("B.unr", noise()), file("C.utx", noise()), file("D.uax", noise())};
    const QString download = downloadFile(tree, "Four.zip", archiveOf(ArchiveFormat::Zip, entries));
    const qint64 size = QFileInfo(download).size();
    const QStringList before = game.listing();

    QStringList files;
    qint64 last = 0;
    bool forward = true;
    InstallWatch watch;
    watch.progress = [&](const QString &name, const QString &file, qint64 read, qint64 whole) {
        forward = forward && name == u"Four.zip" && read >= last && read <= whole && whole == size;
        last = read;
        if (!file.isEmpty())
            files << file;
        if (files.size() == 3)
            watch.cancelled = true;
    };
    const InstallOutcome outcome = installDownloads(&game.installation, {HostPath(QFile::encodeName(download))}, &watch);
    QVERIFY(forward);
    QCOMPARE(files, (QStringList{"A.unr", "B.unr", "C.utx"}));
    QCOMPARE(outcome.lines(), (QStringList{"skipped Four.zip: the install was cancelled", "skipped Four.zip: nothing of it was installed"}));
    QVERIFY(!outcome.complete);
    QCOMPARE(game.listing(), before);

    files.clear();
    last = 0;
    watch.cancelled = false;
    watch.progress = [&](const QString &, const QString &file, qint64 read, qint64) {
        last = read;
        if (!file.isEmpty())
            files << file;
    };
    QVERIFY(installDownloads(&game.installation, {HostPath(QFile::encodeName(download))}, &watch).complete);
    QCOMPARE(files.size(), 4);
    QVERIFY2(last > size * 9 / 10, qPrintable(QString::number(last)));
}

// While another install holds the game folder's lock, an install waits: told once, for as long
// as its patience lasts, or until it is cancelled; it goes on as soon as the other ends.
void TestDownloads::installsIntoOneGameFolderWaitForEachOther()
{
    TestTree tree;
    const Game game(tree);
    const QString download = downloadFile(tree, "New.zip", archiveOf(ArchiveFormat::Zip, {file("DM-New.unr", "new")}));
    const QStringList before = game.listing();
    std::optional<Descriptor> other = InstallJournal::lockGameFolder(InstallJournal::defaultFolder(), game.installation.gameFolder,
                                                                     [] { return false; }, {});
    QVERIFY(other && other->get() >= 0);

    int told = 0;
    InstallWatch patient;
    patient.patience = std::chrono::seconds(1);
    patient.waiting = [&told] { ++told; };
    QCOMPARE(installDownloads(&game.installation, {HostPath(QFile::encodeName(download))}, &patient).lines(),
             QStringList{"skipped New.zip: another install into this game folder did not end within 1 s"});
    QCOMPARE(told, 1);

    InstallWatch cancelled;
    cancelled.waiting = [&cancelled] { cancelled.cancelled = true; };
    QCOMPARE(installDownloads(&game.installation, {HostPath(QFile::encodeName(download))}, &cancelled).lines(),
             QStringList{"skipped New.zip: the install was cancelled"});
    QCOMPARE(game.listing(), before);

    InstallWatch waiting;
    std::thread ending;
    waiting.waiting = [&ending, &other] { ending = std::thread([&other] { QThread::msleep(200); other.reset(); }); };
    QCOMPARE(installDownloads(&game.installation, {HostPath(QFile::encodeName(download))}, &waiting).lines(),
             QStringList{"installed Maps/DM-New.unr"});
    ending.join();
}

void TestDownloads::interruptedInstallIsTakenBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("atOnce"); // taken back before the process ends, else by the next install

    QTest::newRow("killed at its third rename") << int(SIGKILL) << false;
    QTest::newRow("asked to end at its third rename") << int(SIGTERM) << true;
    QTest::newRow("interrupted at its third rename") << int(SIGINT) << true;
}

// Run with a signal raised at the third rename: an install that may take back what it did does
// so, then ends as the signal asks; one killed is taken back by the next install, from its
// journal. Either way the installation is as it was, and no journal is left.
void TestDownloads::interruptedInstallIsTakenBack()
{
    if (qgetenv("TARNWICK_FAIL") != "signal-at-rename")
        QSKIP("runs with a signal at the third rename (CTest: downloads_interrupted)");
    QFETCH(int, signal);
    QFETCH(bool, atOnce);
    TestTree tree;
    const Game game(tree);
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data")));
    const DownloadEntries entries{file("A.unr", "a"), file("B.unr", "b"), file("C.utx", "c"),
                                  file("D.uax", "d"), file("E.umx", "e"), file("ReadMe.txt", "f")};
    const QString download = downloadFile(tree, "Six.zip", archiveOf(ArchiveFormat::Zip, entries));
    const QStringList before = game.listing();
    QCOMPARE(signalEndingChild(signal, [&] { game.install(download); }), signal);
    const QString journals = tree.path("data/Tarnwick/journal");
    if (!atOnce) {
        QVERIFY(game.listing() != before);
        QCOMPARE(QDir(journals).entryList({QStringLiteral("install-*.journal")}, QDir::Files).size(), 1);
        installDownloads(&game.installation, {});
    }
    QCOMPARE(game.listing(), before);
    QCOMPARE(QDir(journals).entryList({QStringLiteral("install-*.journal")}, QDir::Files), QStringList());
}

void TestDownloads::withoutAnInstallationNothingIsInstalled()
{
    TestTree tree;
    const QString download = downloadFile(tree, "SCR-CityStreet.unr", realMap());
    const InstallOutcome none = installDownloads(nullptr, {HostPath(QFile::encodeName(download))});
    QCOMPARE(none.lines(), QStringList{"skipped SCR-CityStreet.unr: no installation of the game was found"});
    QVERIFY(!none.complete);

    Game game(tree);
    QFile::remove(game.path("System/Unreal.ini"));
    const InstallOutcome unknown = game.install(download);
    QCOMPARE(unknown.lines(), QStringList{"skipped SCR-CityStreet.unr: the game's settings file was not found, so where the game "
                                        "looks for its files is not known"});
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Each file placed is recorded with its size and hash, and a file of the download that was
// there already with the same bytes as held but not placed; a download that placed nothing is
// not recorded.
void TestDownloads::installsAreRecorded()
{
    TestTree tree;
    const Game game(tree);
    tree.file("prefix/drive_c/Unreal/Maps/DM-Old.unr", "old");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // A package large enough to be hashed on the helper thread.
    QByteArray large(300 * 1024, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);
    const DownloadEntries entries{file("DM-Old.unr", "old"), file("DM-New.unr", "new"), file("Large.utx", large), file("ReadMe.txt", "read me")};
    const InstallOutcome installed = game.install(downloadFile(tree, "Pack.zip", archiveOf(ArchiveFormat::Zip, entries)));
    QVERIFY(installed.complete);
    // What each file came to, as typed entries the box and the command line tell alike.
    QCOMPARE(installed.entries.first(), (InstallEntry{InstallEntry::Kind::Skipped, "DM-Old.unr", {}, "already installed"}));
    QCOMPARE(installed.entries[1], (InstallEntry{InstallEntry::Kind::Installed, "DM-New.unr", "Maps/DM-New.unr", {}}));
    QVERIFY(game.install(downloadFile(tree, "Again.zip", archiveOf(ArchiveFormat::Zip, {file("DM-New.unr", "new")}))).complete);

    const QList<RecordedDownload> recorded = game.recorded();
    QCOMPARE(recorded.size(), 1);
    const RecordedDownload &pack = recorded.first();
    QCOMPARE(pack.name, u"Pack.zip");
    QVERIFY(pack.time >= before && pack.time <= QDateTime::currentDateTimeUtc());
    const HostPath game_c = game.installation.gameFolder.canonical();
    const QList<RecordedFile> expected{{game_c / "Maps/DM-New.unr", "Maps/DM-New.unr", 3, sha256Hex("new"), true},
                                       {game_c / "Textures/Large.utx", "Textures/Large.utx", large.size(), sha256Hex(large), true},
                                       {game_c / "Help/ReadMe.txt", "Help/ReadMe.txt", 7, sha256Hex("read me"), true},
                                       {game_c / "Maps/DM-Old.unr", "Maps/DM-Old.unr", 3, sha256Hex("old"), false}};
    QCOMPARE(pack.files, expected);
    QCOMPARE(pack.folders, QList<HostPath>{game_c / "Help"});
    QCOMPARE(pack.placedCount(), 3);
    QCOMPARE(InstallRecord(tarnwickDataFolder(), game.installation.gameFolder).placerOf(HostPath(QFile::encodeName(game.path("Maps/DM-New.unr"))))->name,
             u"Pack.zip");
    QVERIFY(!InstallRecord(tarnwickDataFolder(), game.installation.gameFolder).placerOf(HostPath(QFile::encodeName(game.path("Maps/DM-Old.unr")))));
}

// A record that is not the program's JSON, or lacks what a removal needs, is an empty record,
// and the next install starts it again.
void TestDownloads::damagedRecordReadsAsEmpty()
{
    TestTree tree;
    const Game game(tree);
    const InstallRecord record(tarnwickDataFolder(), game.installation.gameFolder);
    for (const QByteArray &damaged : {QByteArray("{\"downloads\": [{\"name\": \"A.zip\""), QByteArray("\xff\xfe garbage"),
                                      QByteArray("{\"downloads\": [{\"name\": \"A.zip\", \"time\": \"yesterday\", \"files\": []}]}"),
                                      QByteArray("{\"downloads\": [{\"name\": \"A.zip\", \"time\": \"2026-01-01T00:00:00Z\", "
                                                 "\"files\": [{\"path\": \"relative\", \"size\": 1, \"sha256\": \"00\"}]}]}")}) {
        QDir().mkpath(QFile::decodeName(record.file().parent().bytes()));
        QFile file(QFile::decodeName(record.file().bytes()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        QCOMPARE(record.downloads().size(), 0);
    }
    QVERIFY(game.install(downloadFile(tree, "New.zip", archiveOf(ArchiveFormat::Zip, {file("DM-New.unr", "new")}))).complete);
    QCOMPARE(record.downloads().size(), 1);
}

void TestDownloads::removal_data()
{
    QTest::addColumn<QString>("change"); // made to the installation between the install and the removal
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("left"); // Maps/DM-A.unr after the removal

    const QStringList removedTheRest{"removed Maps/DM-B.unr", "removed Help/ReadMe.txt"};
    QTest::newRow("unchanged") << QString() << QStringList{"removed Maps/DM-A.unr"} + removedTheRest << QByteArray("(missing)");
    QTest::newRow("changed since") << "changed" << QStringList{"kept Maps/DM-A.unr: it changed since it was installed"} + removedTheRest
                                   << QByteArray("a, changed");
    QTest::newRow("shared with another download") << "shared" << QStringList{"kept Maps/DM-A.unr: Other.zip holds it too"} + removedTheRest
                                                  << QByteArray("a");
    QTest::newRow("gone already") << "gone" << QStringList{"Maps/DM-A.unr was gone already"} + removedTheRest << QByteArray("(missing)");
}

// A download is removed as far as the files allow: what it placed and is unchanged goes, with
// the folder it made; a changed file stays, and one another download holds passes to it, so
// that removing that one too leaves the installation as it was before both.
void TestDownloads::removal()
{
    QFETCH(QString, change);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, left);
    TestTree tree;
    const Game game(tree);
    const QStringList before = game.listing();
    const DownloadEntries entries{file("DM-A.unr", "a"), file("DM-B.unr", "b"), file("ReadMe.txt", "read me")};
    QVERIFY(game.install(downloadFile(tree, "Pack.zip", archiveOf(ArchiveFormat::Zip, entries))).complete);
    if (change == u"changed")
        tree.file("prefix/drive_c/Unreal/Maps/DM-A.unr", "a, changed");
    else if (change == u"gone")
        QVERIFY(QFile::remove(game.path("Maps/DM-A.unr")));
    else if (change == u"shared")
        QVERIFY(game.install(downloadFile(tree, "Other.zip", archiveOf(ArchiveFormat::Zip, {file("DM-A.unr", "a"), file("DM-C.unr", "c")}))).complete);

    const RemovalOutcome outcome = game.remove(QStringLiteral("Pack.zip"));
    QCOMPARE(outcome.lines(), lines);
    QVERIFY(outcome.removed);
    QCOMPARE(game.read("Maps/DM-A.unr"), left);
    QVERIFY(!QFileInfo::exists(game.path("Help")));
    QVERIFY(!game.listing().join(u'\n').contains(u".tarnwick-"));
    const QList<RecordedDownload> recorded = game.recorded();
    QVERIFY(std::none_of(recorded.cbegin(), recorded.cend(), [](const RecordedDownload &d) { return d.name == u"Pack.zip"; }));
    if (change == u"shared") {
        QCOMPARE(game.remove(QStringLiteral("Other.zip")).lines(), (QStringList{"removed Maps/DM-C.unr", "removed Maps/DM-A.unr"}));
        QCOMPARE(game.listing(), before);
    }
    if (change.isEmpty()) {
        QCOMPARE(game.listing(), before);
        QCOMPARE(game.remove(QStringLiteral("Pack.zip")).lines(), QStringList{"no download named Pack.zip is recorded for this installation"});
    }
}

// Renames refused in the middle of a removal: the files moved aside are put back, and the
// record still lists the download.
void TestDownloads::failedRemovalLeavesAllAsItWas()
{
    if (qgetenv("TARNWICK_FAIL") != "rename")
        QSKIP("runs with renames refused after the first few (CTest: downloads_removal_fails)");
    TestTree tree;
    const Game game(tree);
    const DownloadEntries entries{file("DM-A.unr", "a"), file("DM-B.unr", "b"), file("DM-C.unr", "c"), file("DM-D.unr", "d")};
    QVERIFY(game.install(downloadFile(tree, "Four.zip", archiveOf(ArchiveFormat::Zip, entries))).complete);
    const QStringList installed = game.listing();
    const QList<RecordedDownload> recorded = game.recorded();
    QCOMPARE(recorded.size(), 1);
    const RemovalOutcome outcome = game.remove(QStringLiteral("Four.zip"));
    QCOMPARE(outcome.lines(), QStringList{"Maps/DM-C.unr could not be removed: Input/output error"});
    QVERIFY(!outcome.removed);
    QCOMPARE(game.listing(), installed);
    QCOMPARE(game.recorded(), recorded);
}

void TestDownloads::interruptedRemovalIsTakenBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("atOnce"); // put back before the process ends, else by the next install

    QTest::newRow("killed at its second file") << int(SIGKILL) << false;
    QTest::newRow("asked to end at its second file") << int(SIGTERM) << true;
    QTest::newRow("interrupted at its second file") << int(SIGINT) << true;
}

// Run with a signal raised at the second file a removal moves aside, in a child that installed
// the download: the files are put back at once, or by the next install from the journal, and
// the download is still recorded.
void TestDownloads::interruptedRemovalIsTakenBack()
{
    if (qgetenv("TARNWICK_FAIL") != "signal-at-rename")
        QSKIP("runs with a signal at a removal's second rename (CTest: downloads_removal_interrupted)");
    QFETCH(int, signal);
    QFETCH(bool, atOnce);
    TestTree tree;
    const Game game(tree);
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data")));
    const DownloadEntries entries{file("DM-A.unr", "a"), file("DM-B.unr", "b"), file("DM-C.unr", "c"), file("DM-D.unr", "d")};
    const QString download = downloadFile(tree, "Four.zip", archiveOf(ArchiveFormat::Zip, entries));
    const auto installAndRemove = [&] {
        game.install(download);
        game.remove(QStringLiteral("Four.zip"));
    };
    QCOMPARE(signalEndingChild(signal, installAndRemove), signal);
    const QStringList maps{"DM-A.unr", "DM-B.unr", "DM-C.unr", "DM-D.unr"};
    const auto mapsListed = [&game] { return QDir(game.path("Maps")).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    if (!atOnce) {
        QVERIFY(mapsListed() != maps);
        installDownloads(&game.installation, {});
    }
    QCOMPARE(mapsListed(), maps);
    QCOMPARE(game.read("Maps/DM-A.unr"), QByteArray("a"));
    QCOMPARE(game.recorded().size(), 1);
    QCOMPARE(QDir(tree.path("data/Tarnwick/journal")).entryList({QStringLiteral("install-*.journal")}, QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
