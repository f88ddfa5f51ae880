#include "platform/mapinfo/helperthreads.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <semaphore>
#include <vector>

// The map information's own pool: jobs on helper threads it owns, urgent ones first, and on the
// owner's event loop when no thread can be had.
class TestHelperThreads : public QObject
{
    Q_OBJECT
private slots:
    void jobsRunOnHelpers();
    void urgentJobsGoFirst();
    void destructionDropsWaitingJobsAndJoins();
    void withoutThreadsJobsRunOnTheOwnersLoop();
};

void TestHelperThreads::jobsRunOnHelpers()
{
    HelperThreads helpers(2);
    std::mutex mutex;
    std::vector<Qt::HANDLE> ranOn;
    for (int i = 0; i < 10; ++i) {
        helpers.start([&] {
            const std::lock_guard lock(mutex);
            ranOn.push_back(QThread::currentThreadId());
        });
    }
    helpers.waitForDone();
    QCOMPARE(ranOn.size(), size_t(10));
    QCOMPARE(std::count(ranOn.begin(), ranOn.end(), QThread::currentThreadId()), 0);
    QCOMPARE(helpers.threads(), 2);
}

void TestHelperThreads::urgentJobsGoFirst()
{
    HelperThreads helper(1);
    std::binary_semaphore release(0);
    std::vector<char> order;
    helper.start([&] { release.acquire(); }); // holds the one helper
    helper.start([&] { order.push_back('a'); });
    helper.start([&] { order.push_back('b'); });
    helper.start([&] { order.push_back('u'); }, true);
    release.release();
    helper.waitForDone();
    QCOMPARE(order, (std::vector<char>{'u', 'a', 'b'}));
}

// The job running ends; those waiting never run; no thread outlives the pool.
void TestHelperThreads::destructionDropsWaitingJobsAndJoins()
{
    std::atomic<int> ran{0};
    std::atomic<bool> firstEnded{false};
    {
        HelperThreads helper(1);
        std::binary_semaphore started(0);
        helper.start([&] {
            started.release();
            QThread::msleep(50);
            firstEnded = true;
        });
        for (int i = 0; i < 5; ++i)
            helper.start([&] { ++ran; });
        started.acquire();
    }
    QVERIFY(firstEnded);
    QCOMPARE(ran.load(), 0);
}

// Run with no thread to be had (the CTest entry preloads the failure).
void TestHelperThreads::withoutThreadsJobsRunOnTheOwnersLoop()
{
    if (qgetenv("TARNWICK_FAIL") != "threads")
        QSKIP("needs thread creation refused");
    HelperThreads helpers(2);
    std::vector<Qt::HANDLE> ranOn;
    for (int i = 0; i < 3; ++i)
        helpers.start([&] { ranOn.push_back(QThread::currentThreadId()); });
    QCOMPARE(helpers.threads(), 0);
    QVERIFY(ranOn.empty()); // not at once: one a turn of the event loop
    QCoreApplication::processEvents();
    QVERIFY(!ranOn.empty());
    helpers.waitForDone();
    QCOMPARE(ranOn, std::vector<Qt::HANDLE>(3, QThread::currentThreadId()));
}

QTEST_GUILESS_MAIN(TestHelperThreads)
#include "tst_helperthreads.moc"
