/*
 * Tests the single-instance mechanism. SingleWindow::socketFor derives a socket path from an
 * environment's runtime folder and display, and refuses any runtime folder other than a real
 * directory with mode 0700. A SingleWindow claims that socket and emits filesHandedOver when
 * SingleWindow::handOver sends it a list of paths. The helpers build such a private folder and run
 * handOver on a second thread, because the receiving window is served only by this thread's event
 * loop. The tests cover the folder checks, byte-exact paths, one claim at a time, leftovers at the
 * socket path, a missing listener and rejected foreign messages.
 */
#include "testtree.h"

#include "platform/files/hostenvironment.h"
#include "platform/session/singlewindow.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(QList<HostPath>)

class TestSingleWindow : public QObject
{
    Q_OBJECT
private slots:
    void socketOnlyInAFolderOfTheUsersAlone_data();
    void socketOnlyInAFolderOfTheUsersAlone();
    void filesAreHandedOverByTheirBytes();
    void oneClaimAtATime();
    void noWindowNoHandOver();
    void aStrangersMessageIsNotHeard();
};

namespace {

// An empty runtime leaves XDG_RUNTIME_DIR out entirely, so the "unset" row sees no variable rather
// than an empty one; DISPLAY is always set.
HostEnvironment environmentWith(const QByteArray &runtime, const QByteArray &display)
{
    HostEnvironment environment;
    if (!runtime.isEmpty())
        environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("DISPLAY", display);
    return environment;
}

// A runtime folder of the test's own, as the session makes it.
struct Runtime
{
    Runtime()
    {
        // The folder gets mode 0700 before socketFor is asked, because socketFor refuses a folder
        // others may enter and the dereference below would then fail.
        tree.folder(QStringLiteral("run"));
        ::chmod(QFile::encodeName(tree.path(QStringLiteral("run"))).constData(), 0700);
        socket = *SingleWindow::socketFor(environmentWith(QFile::encodeName(tree.path(QStringLiteral("run"))), ":7"));
    }
    // The tree owns the runtime folder for as long as the Runtime lives.
    TestTree tree;
    HostPath socket;
};

// Hands the files over from a thread of its own, as another process would, while this one's
// event loop answers.
bool handedOver(const HostPath &socket, const QList<HostPath> &files, std::chrono::milliseconds patience = std::chrono::seconds(5))
{
    // Written by the other thread and read only after join, which orders the two accesses.
    bool taken = false;
    // Atomic because this thread polls it while the other thread sets it.
    std::atomic<bool> done = false;
    std::thread other([&] {
        taken = SingleWindow::handOver(socket, files, patience);
        done = true;
    });
    // The loop turns the event loop instead of joining at once: handOver may wait up to its
    // patience for the window, and the window accepts and reads only through this thread's event
    // loop.
    while (!done)
        QTest::qWait(5);
    other.join();
    return taken;
}

} // namespace

void TestSingleWindow::socketOnlyInAFolderOfTheUsersAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");

    QTest::newRow("unset") << "unset" << false;
    QTest::newRow("others may enter") << "0755" << false;
    QTest::newRow("a link to the user's folder") << "link" << false;
    QTest::newRow("a file") << "file" << false;
    // Only a real directory of mode 0700 is accepted; a link to that very folder is refused, as
    // are an open folder, a plain file and no variable.
    QTest::newRow("the user's alone") << "0700" << true;
}

void TestSingleWindow::socketOnlyInAFolderOfTheUsersAlone()
{
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    TestTree tree;
    tree.folder(QStringLiteral("private"));
    ::chmod(QFile::encodeName(tree.path(QStringLiteral("private"))).constData(), 0700);
    tree.folder(QStringLiteral("open"));
    ::chmod(QFile::encodeName(tree.path(QStringLiteral("open"))).constData(), 0755);
    tree.link(QStringLiteral("linked"), tree.path(QStringLiteral("private")));
    tree.file(QStringLiteral("plain"));
    const QHash<QString, QString> folders{{QStringLiteral("0755"), QStringLiteral("open")}, {QStringLiteral("link"), QStringLiteral("linked")},
                                          {QStringLiteral("file"), QStringLiteral("plain")}, {QStringLiteral("0700"), QStringLiteral("private")}};
    // "unset" gives an empty runtime, so environmentWith omits the variable; every other kind maps
    // to one of the prepared entries.
    const QByteArray runtime = kind == u"unset" ? QByteArray() : QFile::encodeName(tree.path(folders.value(kind)));
    QString why;
    const std::optional<HostPath> socket = SingleWindow::socketFor(environmentWith(runtime, ":12.0"), &why);
    QCOMPARE(socket.has_value(), taken);
    // socketFor fills why exactly when it refuses.
    QCOMPARE(why.isEmpty(), taken);
    if (taken)
        QCOMPARE(socket->bytes(), runtime + "/tarnwick-3a31322e30.socket");
}

// Names that are not UTF-8, and a newline in a name, arrive as they were given.
void TestSingleWindow::filesAreHandedOverByTheirBytes()
{
    Runtime runtime;
    SingleWindow window(runtime.socket);
    QVERIFY(window.claim());
    QSignalSpy heard(&window, &SingleWindow::filesHandedOver);
    // The first name carries the lone byte 0xE9, which is not valid UTF-8; the second holds a
    // newline. Both must survive the message format.
    const QList<HostPath> files{HostPath("/downloads/Caf\xE9.zip"), HostPath("/downloads/two\nlines.zip")};
    QVERIFY(handedOver(runtime.socket, files));
    QTRY_COMPARE(heard.size(), 1);
    QCOMPARE(heard.first().first().value<QList<HostPath>>(), files);
    // An empty list is still heard, as a second signal carrying an empty list.
    QVERIFY(handedOver(runtime.socket, {}));
    QTRY_COMPARE(heard.size(), 2);
    QCOMPARE(heard.last().first().value<QList<HostPath>>(), QList<HostPath>());
    struct stat status {};
    // lstat looks at the socket itself rather than anything it might point to; its own mode must
    // be 0700.
    QCOMPARE(::lstat(runtime.socket.c_str(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
}

// While one window holds the claim no other takes it; a window that ended leaves its socket,
// and the next claims it all the same.
void TestSingleWindow::oneClaimAtATime()
{
    Runtime runtime;
    {
        SingleWindow first(runtime.socket);
        QVERIFY(first.claim());
        SingleWindow second(runtime.socket);
        // The first window still holds the claim here; leaving the block destroys both windows.
        QVERIFY(!second.claim());
    }
    // Unless the ended windows left the socket itself, this puts a link pointing nowhere at its
    // path; either way the next claim must succeed.
    QFile::link(QStringLiteral("nowhere"), QFile::decodeName(runtime.socket.bytes())); // what a crash may leave
    SingleWindow next(runtime.socket);
    QVERIFY(next.claim());
    QSignalSpy heard(&next, &SingleWindow::filesHandedOver);
    QVERIFY(handedOver(runtime.socket, {HostPath("/a.zip")}));
    QTRY_COMPARE(heard.size(), 1);
}

void TestSingleWindow::noWindowNoHandOver()
{
    Runtime runtime;
    // With no window listening, handOver must give up within the 300 ms patience and report false.
    QVERIFY(!handedOver(runtime.socket, {HostPath("/a.zip")}, std::chrono::milliseconds(300)));
}

// A message that is not a start's, or names a relative path, is cut off unheard.
void TestSingleWindow::aStrangersMessageIsNotHeard()
{
    Runtime runtime;
    SingleWindow window(runtime.socket);
    QVERIFY(window.claim());
    QSignalSpy heard(&window, &SingleWindow::filesHandedOver);
    // The first message has nothing of the expected form; the second has the expected header but
    // names the relative path "a.zip".
    for (const QByteArray &message : {QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray("tarnwick files 1\n" + QByteArray("a.zip").toBase64() + "\n\n")}) {
        QLocalSocket peer;
        peer.connectToServer(QFile::decodeName(runtime.socket.bytes()));
        QVERIFY(peer.waitForConnected(2000));
        peer.write(message);
        QVERIFY(peer.waitForBytesWritten(2000));
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        // The window drops the connection without sending anything back.
        QCOMPARE(peer.readAll(), QByteArray());
    }
    QCOMPARE(heard.size(), 0);
}

QTEST_GUILESS_MAIN(TestSingleWindow)
#include "tst_singlewindow.moc"
