/*
 * Checks when KeptListing serves a folder listing it kept, on a clock the test sets by hand. Each
 * case starts a reading with startReading, marks it whole with keep, then moves the shared counter
 * that fakeTick reports. It then asks serves, passing a status lambda that counts its calls. One
 * test covers age and folder status; the other covers which Windows and host paths match, and
 * shows that forget drops the listing.
 */
#include "platform/files/keptlisting.h"

#include <QTest>
#include <atomic>

// The kept listing's rule, on a clock the test moves: taken as it is within a tick of the
// kernel's clock, checked against the folder's status until its lifetime ends, read again
// after.
class TestKeptListing : public QObject
{
    Q_OBJECT
private slots:
    void servesByAgeAndStatus_data();
    void servesByAgeAndStatus();
    void servesOnlyItsFolder();
};

namespace {

// Nanoseconds reported by fakeTick; each test sets it before building its KeptListing and moves it
// afterwards to age the listing.
std::atomic<std::int64_t> now{0};

std::chrono::nanoseconds fakeTick()
{
    return std::chrono::nanoseconds(now.load());
}

// Only device, inode and both times are set and everything else is zeroed, so the rows tell
// folders apart by a changed modification time or inode.
struct stat statusWith(dev_t device, ino_t inode, time_t modified)
{
    struct stat status {};
    status.st_dev = device;
    status.st_ino = inode;
    status.st_mtim.tv_sec = modified;
    status.st_ctim.tv_sec = modified;
    return status;
}

} // namespace

// Lets the optional status travel through a QTest data column.
Q_DECLARE_METATYPE(std::optional<struct stat>)

void TestKeptListing::servesByAgeAndStatus_data()
{
    QTest::addColumn<int>("microsecondsOld");
    QTest::addColumn<std::optional<struct stat>>("statusNow");
    QTest::addColumn<bool>("serves");
    QTest::addColumn<bool>("statusAsked");

    // The status the listing was read with; rows that hand it back describe an unchanged folder.
    const auto same = std::optional(statusWith(1, 2, 100));
    QTest::newRow("just read") << 0 << same << true << false;
    QTest::newRow("within the tick, whatever the folder says") << 1500 << std::optional(statusWith(1, 2, 999)) << true << false;
    QTest::newRow("older, the folder unchanged") << 3000 << same << true << true;
    QTest::newRow("older, the folder changed since") << 3000 << std::optional(statusWith(1, 2, 101)) << false << true;
    QTest::newRow("older, another folder in its place") << 3000 << std::optional(statusWith(1, 3, 100)) << false << true;
    // An empty optional stands for a folder whose status can no longer be read.
    QTest::newRow("older, the folder gone") << 3000 << std::optional<struct stat>() << false << true;
    QTest::newRow("past its lifetime") << 300000 << same << false << false;
}

void TestKeptListing::servesByAgeAndStatus()
{
    QFETCH(int, microsecondsOld);
    QFETCH(std::optional<struct stat>, statusNow);
    QFETCH(bool, serves);
    QFETCH(bool, statusAsked);
    now = 1'000'000'000;
    KeptListing kept(fakeTick);
    const WinPath maps = parseWinPath(QStringLiteral("C:\\Unreal\\Maps"));
    kept.startReading(maps, "/drive/Unreal/Maps", "/drive/Unreal/Maps", statusWith(1, 2, 100)).exists = true;
    kept.keep();
    // Microseconds become nanoseconds for fakeTick: the 3000 rows move the clock by 3,000,000.
    now += std::int64_t(microsecondsOld) * 1000;
    int asked = 0;
    // Counts its calls, so a row can tell whether serves looked at the folder at all; within the
    // tick and past the lifetime it must not.
    const auto status = [&] {
        ++asked;
        return statusNow;
    };
    QCOMPARE(kept.serves(maps, status), serves);
    // Checked after the first call only, since the second call below may add to the count.
    QCOMPARE(asked > 0, statusAsked);
    // The same answer is expected when asking by host path instead of Windows path.
    QCOMPARE(kept.serves(QByteArray("/drive/Unreal/Maps"), status), serves);
}

void TestKeptListing::servesOnlyItsFolder()
{
    now = 0;
    KeptListing kept(fakeTick);
    const auto unchanged = [] { return std::optional(statusWith(1, 2, 100)); };
    const WinPath maps = parseWinPath(QStringLiteral("C:\\Unreal\\Maps"));
    // The resolved host path differs in case from the given one, and it is the resolved one that
    // matches later.
    kept.startReading(maps, "/drive/Unreal/Maps", "/drive/unreal/maps", statusWith(1, 2, 100));
    QVERIFY(!kept.serves(maps, unchanged)); // not kept until read whole
    kept.keep();
    // A trailing backslash still names the same folder; a parent or another drive does not.
    QVERIFY(kept.serves(parseWinPath(QStringLiteral("C:\\Unreal\\Maps\\")), unchanged));
    QVERIFY(!kept.serves(parseWinPath(QStringLiteral("C:\\Unreal")), unchanged));
    QVERIFY(!kept.serves(parseWinPath(QStringLiteral("D:\\Unreal\\Maps")), unchanged));
    QVERIFY(kept.serves(QByteArray("/drive/unreal/maps"), unchanged)); // as resolved
    QVERIFY(!kept.serves(QByteArray("/drive/Unreal"), unchanged));
    kept.forget();
    QVERIFY(!kept.serves(maps, unchanged));
}

QTEST_GUILESS_MAIN(TestKeptListing)
#include "tst_keptlisting.moc"
