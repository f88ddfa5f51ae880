#include "platform/files/filesystem.h"
#include "platform/files/folderreadahead.h"
#include "testtree.h"

#include <QDir>
#include <QTest>
#include <atomic>
#include <chrono>

// The helpers that read folders ahead of a search on a cold disk.
class TestReadAhead : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFoldersASearchEntersOnce();
    void staysABoundedDistanceAheadOfTheWalk();
    void stopsWhileWaitingForTheWalk();
    void entersTheFoldersThePatternNames();
    void slowReadsStartTheHelpers_data();
    void slowReadsStartTheHelpers();
    void everyHelperIsJoined();
    void withoutThreadsTheWalkGoesOnAlone();
};

namespace {

// A steady clock that a test moves: each reading advances it by the step, so every folder read
// takes that long.
std::atomic<std::int64_t> fakeNow{0};
std::atomic<std::int64_t> fakeStep{0};

std::chrono::nanoseconds fakeSteady()
{
    return std::chrono::nanoseconds(fakeNow.fetch_add(fakeStep.load()));
}

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

void TestReadAhead::readsTheFoldersASearchEntersOnce()
{
    TestTree tree;
    tree.file("Top/A/A1/DM-One.unr");
    tree.folder("Top/A/A2");
    tree.file("Top/B/B1/readme.txt");
    tree.folder("Top/old.maps/Inner"); // a name with a dot is not entered
    tree.link("Top/B/B1/loop", tree.path("Top"));
    FolderReadAhead readAhead(4);
    readAhead.start(QFile::encodeName(tree.path("Top")), 1'000'000, QStringLiteral("*."));
    // Top, A, A1, A2, B, B1, and the link, found to lead to a folder already read.
    QTRY_COMPARE(readAhead.foldersRead(), 7);
    QTRY_VERIFY(!readAhead.running()); // nothing left to read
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
    readAhead.start(QFile::encodeName(tree.path("Top")), 0, QStringLiteral("*."));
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
    readAhead.start(QFile::encodeName(tree.path("Top")), 0, QStringLiteral("*."));
    QTRY_VERIFY(readAhead.foldersRead() > 0);
    readAhead.stop(); // tells them, and returns
    QVERIFY(!readAhead.running());
    QTRY_VERIFY(!readAhead.helpersFinishing()); // each of the eight ends, also those waiting
    // And starts again for the next walk.
    readAhead.start(QFile::encodeName(tree.path("Top")), 1000, QStringLiteral("*."));
    QTRY_COMPARE(readAhead.foldersRead(), 21);
}

// The helpers follow the walk's own rule for the subfolders it enters.
void TestReadAhead::entersTheFoldersThePatternNames()
{
    TestTree tree;
    tree.folder("Top/A/A1");
    tree.folder("Top/A/B2");
    tree.folder("Top/B/A3");
    FolderReadAhead readAhead(2);
    readAhead.start(QFile::encodeName(tree.path("Top")), 1'000'000, QStringLiteral("a*"));
    QTRY_VERIFY(!readAhead.running());
    QCOMPARE(readAhead.foldersRead(), 3); // Top, A and A1
}

void TestReadAhead::slowReadsStartTheHelpers_data()
{
    QTest::addColumn<int>("microsecondsARead");
    QTest::addColumn<bool>("readsAhead");

    QTest::newRow("a warm cache: reads of a few microseconds") << 5 << false;
    QTest::newRow("just below a disk's read") << 99 << false;
    QTest::newRow("a cold disk: reads of a millisecond") << 1000 << true;
}

// Helper threads only compete with the search when the kernel must go to the disk: how long a
// read took is read on a clock the test moves, whatever the machine is doing.
void TestReadAhead::slowReadsStartTheHelpers()
{
    QFETCH(int, microsecondsARead);
    QFETCH(bool, readsAhead);
    TestTree tree;
    for (int i = 0; i < 100; ++i)
        tree.folder(QStringLiteral("F%1/Inner").arg(i));
    DriveTable drives;
    drives.setDrive(u'C', tree.path());
    FileSystem::Clocks clocks = FileSystem::systemClocks();
    clocks.steady = fakeSteady;
    // Each read reads the clock twice: before and after.
    fakeStep = std::chrono::nanoseconds(std::chrono::microseconds(microsecondsARead)).count();
    FileSystem fileSystem(drives, clocks);
    fileSystem.walkBegins(QStringLiteral("*."));
    bool readAheadRan = false;
    for (int i = 0; i < 100; ++i) {
        for (const QString &folder : {QStringLiteral("F%1").arg(i), QStringLiteral("F%1\\Inner").arg(i)}) {
            QVERIFY(fileSystem.list(parseWinPath(QStringLiteral("C:\\") + folder)).exists);
            readAheadRan = readAheadRan || fileSystem.readingAhead();
        }
    }
    fileSystem.walkEnds();
    QVERIFY(!fileSystem.readingAhead());
    QCOMPARE(readAheadRan, readsAhead);
}

// Helpers waiting for the walk, stopped, and a second run started: once the read-ahead is gone,
// so is every thread it started.
void TestReadAhead::everyHelperIsJoined()
{
    TestTree tree;
    for (int i = 0; i < 20; ++i)
        tree.folder(QStringLiteral("Top/F%1").arg(i));
    const qsizetype before = threadsOfThisProcess();
    {
        FolderReadAhead readAhead(4, 1);
        readAhead.start(QFile::encodeName(tree.path("Top")), 0, QStringLiteral("*."));
        QTRY_VERIFY(readAhead.foldersRead() > 0);
        readAhead.start(QFile::encodeName(tree.path("Top")), 0, QStringLiteral("*."));
        QTRY_VERIFY(readAhead.foldersRead() > 0);
        QVERIFY(readAhead.threads() >= 4);
        QVERIFY(threadsOfThisProcess() > before);
    }
    QCOMPARE(threadsOfThisProcess(), before);
}

// Run with no thread to be had (the CTest entry preloads the failure): nothing reads ahead,
// nothing waits, and the read-ahead ends as any other.
void TestReadAhead::withoutThreadsTheWalkGoesOnAlone()
{
    if (qgetenv("TARNWICK_FAIL") != "threads")
        QSKIP("needs thread creation refused");
    TestTree tree;
    tree.folder("Top/A");
    FolderReadAhead readAhead(4);
    readAhead.start(QFile::encodeName(tree.path("Top")), 0, QStringLiteral("*."));
    QCOMPARE(readAhead.threads(), std::size_t(0));
    QVERIFY(!readAhead.running());
    readAhead.walkRead();
    readAhead.stop();
    QVERIFY(!readAhead.helpersFinishing());
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
