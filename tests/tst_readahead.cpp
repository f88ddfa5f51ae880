#include "platform/files/filesystem.h"
#include "platform/files/folderreadahead.h"
#include "testtree.h"

#include <QTest>

// The helpers that read folders ahead of a search on a cold disk.
class TestReadAhead : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFoldersASearchEntersOnce();
    void staysABoundedDistanceAheadOfTheWalk();
    void stopsWhileWaitingForTheWalk();
    void aWalkOnAWarmCacheReadsNothingAhead();
};

void TestReadAhead::readsTheFoldersASearchEntersOnce()
{
    TestTree tree;
    tree.file("Top/A/A1/DM-One.unr");
    tree.folder("Top/A/A2");
    tree.file("Top/B/B1/readme.txt");
    tree.folder("Top/old.maps/Inner"); // a name with a dot is not entered
    tree.link("Top/B/B1/loop", tree.path("Top"));
    FolderReadAhead readAhead(4);
    readAhead.start(QFile::encodeName(tree.path("Top")), 1'000'000);
    // Top, A, A1, A2, B, B1, and the link, found to lead to a folder already read.
    QTRY_COMPARE(readAhead.foldersRead(), 7);
    QTest::qWait(50);
    QCOMPARE(readAhead.foldersRead(), 7);
    readAhead.stop();
    QVERIFY(!readAhead.running());
    QTRY_VERIFY(!readAhead.helpersFinishing());
}

void TestReadAhead::staysABoundedDistanceAheadOfTheWalk()
{
    TestTree tree;
    for (int i = 0; i < 40; ++i)
        tree.folder(QStringLiteral("Top/F%1").arg(i));
    constexpr int helpers = 2;
    constexpr int mostAhead = 4;
    FolderReadAhead readAhead(helpers, mostAhead);
    readAhead.start(QFile::encodeName(tree.path("Top")), 0);
    QTest::qWait(100);
    QVERIFY2(readAhead.foldersRead() <= mostAhead + helpers, qPrintable(QString::number(readAhead.foldersRead())));
    for (int i = 0; i < 10; ++i)
        readAhead.walkRead();
    QTRY_VERIFY(readAhead.foldersRead() > mostAhead + helpers);
    QTest::qWait(100);
    QVERIFY2(readAhead.foldersRead() <= 10 + mostAhead + helpers, qPrintable(QString::number(readAhead.foldersRead())));
    for (int i = 0; i < 100; ++i)
        readAhead.walkRead();
    QTRY_COMPARE(readAhead.foldersRead(), 41);
}

void TestReadAhead::stopsWhileWaitingForTheWalk()
{
    TestTree tree;
    for (int i = 0; i < 20; ++i)
        tree.folder(QStringLiteral("Top/F%1").arg(i));
    FolderReadAhead readAhead(8, 1);
    readAhead.start(QFile::encodeName(tree.path("Top")), 0);
    QTRY_VERIFY(readAhead.foldersRead() > 0);
    readAhead.stop(); // tells them, and returns
    QVERIFY(!readAhead.running());
    QTRY_VERIFY(!readAhead.helpersFinishing()); // each of the eight ends, also those waiting
    // And starts again for the next walk.
    readAhead.start(QFile::encodeName(tree.path("Top")), 1000);
    QTRY_COMPARE(readAhead.foldersRead(), 21);
}

// Helper threads only compete with the search when the kernel has the folders at hand.
void TestReadAhead::aWalkOnAWarmCacheReadsNothingAhead()
{
    TestTree tree;
    for (int i = 0; i < 300; ++i)
        tree.folder(QStringLiteral("F%1/Inner").arg(i));
    DriveTable drives;
    drives.setDrive(u'C', tree.path());
    FileSystem fileSystem(drives);
    for (int pass = 0; pass < 2; ++pass) { // the first pass warms the cache
        fileSystem.walkBegins();
        bool readAheadRan = false;
        for (int i = 0; i < 300; ++i) {
            for (const QString &folder : {QStringLiteral("F%1").arg(i), QStringLiteral("F%1\\Inner").arg(i)}) {
                QVERIFY(fileSystem.list(parseWinPath(QStringLiteral("C:\\") + folder)).exists);
                readAheadRan = readAheadRan || fileSystem.readingAhead();
            }
        }
        fileSystem.walkEnds();
        QVERIFY(!fileSystem.readingAhead());
        if (pass == 1)
            QVERIFY(!readAheadRan);
    }
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
