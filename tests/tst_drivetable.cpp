/*
 * Tests how DriveTable maps drive letters to host folders and how FileSystem uses that table. A
 * table is built from a Wine prefix's dosdevices links, from the home folder when there is no
 * prefix, or from the WINEPREFIX variable. It can also be filled by hand with setDrive. Each test
 * builds a temporary TestTree, makes a table from it and checks either the letters and roots it
 * holds, the PlatformError message FileSystem::list throws, or the folder FileSystem::hostFolder
 * finds.
 */
#include "platform/files/drivetable.h"
#include "platform/files/filesystem.h"
#include "platform/platformerror.h"
#include "testtree.h"

#include <QTest>

class TestDriveTable : public QObject
{
    Q_OBJECT
private slots:
    void readsWinePrefix();
    void prefixWithoutDosdevicesGivesNoTable();
    void withoutPrefixHomeIsCAndRootIsZ();
    void environmentPrefersWinePrefix();
    void driveErrors_data();
    void driveErrors();
    void resolvesIgnoringLetterCase_data();
    void resolvesIgnoringLetterCase();
};

void TestDriveTable::readsWinePrefix()
{
    TestTree tree;
    tree.folder("drive_c/Unreal");
    tree.folder("games");
    // The relative target is resolved from the dosdevices folder, and the d: link holds an
    // absolute one. The entries "c::" and "com1" are not plain drive letters, and the table must
    // still come out with only C and D.
    tree.link("dosdevices/c:", "../drive_c");
    tree.link("dosdevices/d:", tree.path("games"));
    tree.link("dosdevices/c::", "/dev/null");
    tree.link("dosdevices/com1", "/dev/ttyS0");

    const auto table = DriveTable::fromWinePrefix(tree.path());
    QVERIFY(table);
    QCOMPARE(table->winePrefix().text(), tree.path());
    QVERIFY(table->hasDrive(u'c'));
    QVERIFY(table->hasDrive(u'D'));
    QVERIFY(!table->hasDrive(u'E'));
    // Both sides are compared in canonical form, so the check passes whether readyRoot returns the
    // link or the folder it points to.
    QCOMPARE(QFileInfo(table->readyRoot(u'C').text()).canonicalFilePath(), QFileInfo(tree.path("drive_c")).canonicalFilePath());
    QCOMPARE(QFileInfo(table->readyRoot(u'd').text()).canonicalFilePath(), QFileInfo(tree.path("games")).canonicalFilePath());
}

void TestDriveTable::prefixWithoutDosdevicesGivesNoTable()
{
    TestTree tree;
    tree.folder("drive_c");
    // A drive_c folder alone is not enough: without dosdevices, fromWinePrefix yields no table.
    QVERIFY(!DriveTable::fromWinePrefix(tree.path()));
}

void TestDriveTable::withoutPrefixHomeIsCAndRootIsZ()
{
    // With no prefix, C: is the given home folder and Z: is the host root; every other letter is
    // absent.
    const DriveTable table = DriveTable::withoutPrefix(QStringLiteral("/home/player"));
    QCOMPARE(table.recordedRoot(u'C').text(), QStringLiteral("/home/player"));
    QCOMPARE(table.recordedRoot(u'z').text(), QStringLiteral("/"));
    for (QChar letter : QStringLiteral("ABDEFGY"))
        QVERIFY(!table.hasDrive(letter));
    QVERIFY(table.winePrefix().isEmpty());
}

void TestDriveTable::environmentPrefersWinePrefix()
{
    TestTree tree;
    tree.folder("drive_c");
    tree.link("dosdevices/c:", "../drive_c");
    // The old value is put back before any check, so a failing comparison, which returns early,
    // cannot leave WINEPREFIX pointing at a deleted tree for later tests.
    const QByteArray saved = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", tree.path().toLocal8Bit());
    const DriveTable table = DriveTable::fromEnvironment();
    qputenv("WINEPREFIX", saved);
    QCOMPARE(table.winePrefix().text(), tree.path());
    // Z: is present only in the table made without a prefix, so its absence shows the table came
    // from the prefix.
    QVERIFY(!table.hasDrive(u'Z'));
}

void TestDriveTable::driveErrors_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");

    // The message always names the letter in upper case, even when the path used lower case.
    QTest::newRow("missing letter") << "E:\\" << "Drive E: does not exist";
    QTest::newRow("missing letter, lower case") << "e:\\Maps" << "Drive E: does not exist";
    // D: links to "gone", which is never created: a letter whose link dangles is "not ready"
    // rather than missing.
    QTest::newRow("dangling link") << "D:\\" << "Drive D: is not ready";
    QTest::newRow("dangling link, folder below") << "d:\\Unreal\\Maps" << "Drive D: is not ready";
}

void TestDriveTable::driveErrors()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    TestTree tree;
    tree.folder("drive_c");
    tree.link("dosdevices/c:", "../drive_c");
    tree.link("dosdevices/d:", tree.path("gone"));
    auto table = DriveTable::fromWinePrefix(tree.path());
    QVERIFY(table);
    FileSystem fileSystem(*table);
    try {
        fileSystem.list(parseWinPath(folder));
        // Reached only if list returns without throwing.
        QFAIL("no error");
    } catch (const PlatformError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestDriveTable::resolvesIgnoringLetterCase_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected"); // relative to the drive; empty: missing

    QTest::newRow("exact") << "C:\\Unreal\\System" << "Unreal/System";
    QTest::newRow("lower case") << "c:\\unreal\\system" << "Unreal/System";
    QTest::newRow("upper case") << "C:\\UNREAL\\MAPS" << "Unreal/Maps";
    // Both "Data" and "data" exist: the exact spelling is taken before any match that ignores
    // case, so "C:\data" gives "data".
    QTest::newRow("exact match wins") << "C:\\Data" << "Data";
    QTest::newRow("other case of a twin") << "C:\\data" << "data";
    QTest::newRow("missing") << "C:\\Unreal\\Textures" << "";
    // A plain file at the path is not a folder, so hostFolder yields nothing.
    QTest::newRow("a file is no folder") << "C:\\Unreal\\System\\Unreal.exe" << "";
}

void TestDriveTable::resolvesIgnoringLetterCase()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    TestTree tree;
    tree.file("Unreal/System/Unreal.exe");
    tree.folder("Unreal/Maps");
    tree.folder("Data");
    tree.folder("data");
    // An empty table with C: set by hand, with no Wine prefix behind it.
    DriveTable table;
    table.setDrive(u'C', tree.path());
    const FileSystem fileSystem(table);
    const auto host = fileSystem.hostFolder(parseWinPath(folder));
    if (expected.isEmpty()) {
        QVERIFY(!host);
    } else {
        QVERIFY(host);
        QCOMPARE(host->text(), tree.path(expected));
    }
}

QTEST_GUILESS_MAIN(TestDriveTable)
#include "tst_drivetable.moc"
