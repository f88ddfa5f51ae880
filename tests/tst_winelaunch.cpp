#include "platform/qt/filelistview.h"
#include "ui/form1.h"
#include "platform/files/hostnames.h"
#include "platform/games/installations.h"
#include "platform/games/launcher.h"
#include "core/maplauncher.h"
#include "platform/platform.h"
#include "platform/qt/qtplatform.h"
#include "testtree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTest>

// The stand-in for the system launcher on a real Wine prefix: the handler that the prefix
// registers for "unreal://" receives the address exactly; without a handler, the game's own
// program does.
class TestWineLaunch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void handlerReceivesTheAddress_data();
    void handlerReceivesTheAddress();
    void quoteInAMapNameStaysInsideTheQuotes();
    void withoutAHandlerADoubleClickStartsTheGame();

private:
    bool wine(const QStringList &arguments, int timeoutMs = 120000);
    HostEnvironment hostEnvironment() const;

    TestTree m_tree;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

bool TestWineLaunch::wine(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(arguments.first(), arguments.mid(1));
    return process.waitForFinished(timeoutMs) && process.exitCode() == 0;
}

// The environment the programs of the prefix run with, as the launcher takes it.
HostEnvironment TestWineLaunch::hostEnvironment() const
{
    HostEnvironment host;
    for (const QString &name : m_environment.keys())
        host.insert(name.toUtf8(), QFile::encodeName(m_environment.value(name)));
    return host;
}

void TestWineLaunch::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
        QSKIP("Wine is not installed");
    m_environment.insert(QStringLiteral("WINEPREFIX"), m_tree.path("prefix"));
    m_environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    m_environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    m_environment.remove(QStringLiteral("DISPLAY"));
    QVERIFY(wine({"wineboot", "-i"}));
    QVERIFY(wine({"wineserver", "-w"}));
    // Records its first argument, and notes when it was given more than one.
    m_tree.file("prefix/drive_c/rec/rec.bat", "@echo off\r\nif not \"%~2\"==\"\" echo %2> C:\\rec\\extra.txt\r\n"
                                              "echo %~1> C:\\rec\\out.txt\r\n");
    // A prefix just made may still be settling on a loaded machine: its first "reg add" can
    // fail once, and succeeds when tried again.
    bool registered = false;
    for (int attempt = 0; attempt < 3 && !registered; ++attempt) {
        registered = wine({"wine", "reg", "add", "HKCR\\unreal\\shell\\open\\command", "/ve", "/d",
                           "\"C:\\rec\\rec.bat\" \"%1\"", "/f"});
        wine({"wineserver", "-w"});
    }
    QVERIFY(registered);
    QVERIFY(wine({"wineserver", "-w"})); // the registry reaches system.reg
}

void TestWineLaunch::cleanupTestCase()
{
    wine({"wineserver", "-k"}, 10000);
}

void TestWineLaunch::handlerReceivesTheAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("letter case") << "unreal://DM-Deck16.unr";
    QTest::newRow("blanks") << "unreal://My Map Two.unr";
}

void TestWineLaunch::handlerReceivesTheAddress()
{
    QFETCH(QString, address);
    const QString out = m_tree.path("prefix/drive_c/rec/out.txt");
    QFile::remove(out);
    Launcher launcher(hostEnvironment(), HostPath::fromText(m_tree.path("prefix")));
    launcher.runCommand(QStringLiteral("start.exe ") + address, WindowMode::ShowMinimized);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 60000);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(file.readAll()).trimmed(), address);
}

// A file on Linux may be named 'DM-x" -ini=evil.ini ".unr'. The handler's template puts the
// address between quotes; the name as the program sees it cannot end them.
void TestWineLaunch::quoteInAMapNameStaysInsideTheQuotes()
{
    const QString name = HostNames::toText(QByteArray("DM-x\" -ini=evil.ini \".unr"));
    const QString out = m_tree.path("prefix/drive_c/rec/out.txt");
    const QString extra = m_tree.path("prefix/drive_c/rec/extra.txt");
    QFile::remove(out);
    QFile::remove(extra);
    Launcher launcher(hostEnvironment(), HostPath::fromText(m_tree.path("prefix")));
    launcher.runCommand(MapLauncher::mapCommand(name), WindowMode::ShowMinimized);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 60000);
    QVERIFY2(!QFile::exists(extra), "the handler was given more than one argument");
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().trimmed().endsWith(" -ini=evil.ini ?.unr"));
}

// The game at C:\\UnrealGold, as its CD installs it, with no handler registered: a double
// click on a map runs the prefix's Unreal.exe (a recorder built here) with the address, in
// the game's System folder.
void TestWineLaunch::withoutAHandlerADoubleClickStartsTheGame()
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-gcc"));
    if (compiler.isEmpty())
        QSKIP("mingw-w64 is not installed");
    QVERIFY(wine({"wine", "reg", "delete", "HKCR\\unreal", "/f"}));
    QVERIFY(wine({"wineserver", "-w"}));
    m_tree.file("prefix/drive_c/UnrealGold/Maps/DM-Deck16.unr");
    m_tree.file("prefix/drive_c/UnrealGold/Maps/Entry.unr");
    m_tree.folder("prefix/drive_c/UnrealGold/System");
    QCOMPARE(QProcess::execute(compiler, {"-municode", "-O2", "-o", m_tree.path("prefix/drive_c/UnrealGold/System/Unreal.exe"),
                                          QFINDTESTDATA("wine/recorder.c")}),
             0);

    HostEnvironment home;
    home.insert("HOME", QFile::encodeName(m_tree.path("home")));
    home.insert("WINEPREFIX", QFile::encodeName(m_tree.path("prefix")));
    const QList<Installation> games = InstallationFinder(home).find();
    QCOMPARE(games.size(), 1);
    QtPlatform platform(*DriveTable::fromWinePrefix(m_tree.path("prefix")), games);
    Form1 form(platform);
    form.load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *maps = static_cast<FileListView *>(form.control(QStringLiteral("File1")));
    QCOMPARE(maps->path(), QStringLiteral("C:\\UnrealGold\\Maps"));
    const QModelIndex deck = maps->model()->index(0, 0);
    QCOMPARE(deck.data().toString(), QStringLiteral("DM-Deck16.unr"));
    maps->setCurrentIndex(deck);
    emit maps->doubleClicked(deck);

    const QString out = m_tree.path("prefix/drive_c/rec/game.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 60000);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(u'\n');
    QCOMPARE(lines.value(0).trimmed(), QStringLiteral("1"));
    QCOMPARE(lines.value(1).trimmed(), QStringLiteral("unreal://DM-Deck16.unr"));
    QCOMPARE(lines.value(2).trimmed().toLower(), QStringLiteral("c:\\unrealgold\\system"));
}

QTEST_MAIN(TestWineLaunch)
#include "tst_winelaunch.moc"
