#include "platform/games/launcher.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "testtree.h"

#include <QTest>

Q_DECLARE_METATYPE(WindowMode)

#include <sys/stat.h>

// Launching with stub programs on a private search path; each stub writes its arguments,
// one per NUL-terminated record, and the WINEPREFIX it saw.
class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void restOfLineIsOneUnchangedArgument_data();
    void restOfLineIsOneUnchangedArgument();
    void programWithoutArguments();
    void nothingToStartIsAnError_data();
    void nothingToStartIsAnError();
    void standsInForStartThroughWine_data();
    void standsInForStartThroughWine();
    void standsInForStartThroughTheDesktop_data();
    void standsInForStartThroughTheDesktop();
    void registryThatIsNoFileIsPassedOver_data();
    void registryThatIsNoFileIsPassedOver();
    void desktopHandlerMustSuitTheScheme_data();
    void desktopHandlerMustSuitTheScheme();

private:
    void stub(const TestTree &tree, const QString &name, const QString &record);
    QProcessEnvironment pathOnly(const TestTree &tree) const;
    QStringList recorded(const TestTree &tree, const QString &record) const;
};

void TestLauncher::stub(const TestTree &tree, const QString &name, const QString &record)
{
    tree.file("bin/" + name,
              QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1.tmp'\nprintf '%s' \"$WINEPREFIX\" > '%1.prefix'\n"
                             "/bin/mv '%1.tmp' '%1'\n")
                  .arg(tree.path(record))
                  .toUtf8());
    QFile::setPermissions(tree.path("bin/" + name), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

QProcessEnvironment TestLauncher::pathOnly(const TestTree &tree) const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), tree.path("bin"));
    return environment;
}

QStringList TestLauncher::recorded(const TestTree &tree, const QString &record) const
{
    QFile file(tree.path(record));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
    arguments.removeLast(); // after the last terminator
    return arguments;
}

void TestLauncher::restOfLineIsOneUnchangedArgument_data()
{
    QTest::addColumn<QString>("rest");

    QTest::newRow("address") << "unreal://DM-Deck16.unr";
    QTest::newRow("blanks") << "unreal://My Map  Two.unr";
    QTest::newRow("quotes") << "unreal://\"quoted\" 'single'.unr";
    QTest::newRow("shell characters") << "a; rm -rf x $(touch pwned) `id` & | > out";
    QTest::newRow("trailing blank") << "x ";
    QTest::newRow("empty rest") << "";
    QTest::newRow("non-ASCII") << QString::fromUtf8("unreal://Ümlaut-Kärte.unr");
}

void TestLauncher::restOfLineIsOneUnchangedArgument()
{
    QFETCH(QString, rest);
    TestTree tree;
    stub(tree, "recorder", "args");
    Launcher(pathOnly(tree), QString()).runCommand("recorder " + rest, WindowMode::ShowMinimized);
    QTRY_COMPARE(recorded(tree, "args"), QStringList{rest});
    QVERIFY(!QFile::exists(tree.path("pwned")));
}

void TestLauncher::programWithoutArguments()
{
    TestTree tree;
    stub(tree, "recorder", "args");
    Launcher(pathOnly(tree), QString()).runCommand("recorder", WindowMode::ShowMinimized);
    QTRY_VERIFY(QFile::exists(tree.path("args")));
    QCOMPARE(recorded(tree, "args"), QStringList());
}

void TestLauncher::nothingToStartIsAnError_data()
{
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("unknown program") << "nosuchprogram x";
    QTest::newRow("empty line") << "";
    QTest::newRow("leading blank") << " recorder";
    QTest::newRow("start without handler") << "start.exe unreal://DM-Deck16.unr";
    QTest::newRow("start without address") << "start.exe";
    QTest::newRow("start with no scheme") << "start.exe DM-Deck16.unr";
}

void TestLauncher::nothingToStartIsAnError()
{
    QFETCH(QString, commandLine);
    TestTree tree;
    stub(tree, "recorder", "args");
    QVERIFY_THROWS_EXCEPTION(PlatformError, Launcher(pathOnly(tree), QString()).runCommand(commandLine, WindowMode::ShowMinimized));
}

void TestLauncher::standsInForStartThroughWine_data()
{
    QTest::addColumn<WindowMode>("windowMode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("minimised") << WindowMode::ShowMinimized << QStringList{"start", "/min", "unreal://DM My Map.unr"};
    QTest::newRow("normal") << WindowMode::Normal << QStringList{"start", "unreal://DM My Map.unr"};
}

void TestLauncher::standsInForStartThroughWine()
{
    QFETCH(WindowMode, windowMode);
    QFETCH(QStringList, expected);
    TestTree tree;
    stub(tree, "wine", "wine-args");
    tree.file("prefix/system.reg", "WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\Unreal\\\\shell\\\\open\\\\command] "
                                   "1700000000\n@=\"\\\"C:\\\\Unreal\\\\System\\\\Unreal.exe\\\" \\\"%1\\\"\"\n");
    Launcher(pathOnly(tree), tree.path("prefix")).runCommand("start.exe unreal://DM My Map.unr", windowMode);
    QTRY_COMPARE(recorded(tree, "wine-args"), expected);
    QFile prefix(tree.path("wine-args.prefix"));
    QVERIFY(prefix.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(prefix.readAll()), tree.path("prefix"));
}

void TestLauncher::standsInForStartThroughTheDesktop_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("desktopOpens");

    // Wine registers http here too: a web address still goes to the desktop's browser first.
    QTest::newRow("web address") << "http://www.example.org/brackenfold" << "firefox %u" << true;
    QTest::newRow("no handler in Wine") << "unreal://Entry.unr" << "/opt/unreal/System64/unreal-bin-amd64 %u" << true;
    QTest::newRow("Unreal Tournament's handler") << "unreal://Entry.unr" << "/opt/ut/System64/ut-bin-amd64 %u" << false;
    QTest::newRow("no desktop handler") << "unreal://Entry.unr" << "" << false;
}

void TestLauncher::standsInForStartThroughTheDesktop()
{
    QFETCH(QString, address);
    QFETCH(QString, handler);
    QFETCH(bool, desktopOpens);
    TestTree tree;
    stub(tree, "wine", "wine-args");
    stub(tree, "xdg-open", "open-args");
    tree.file("prefix/system.reg", "[Software\\\\Classes\\\\http\\\\shell\\\\open\\\\command] 1\n");
    QStringList asked;
    const auto lookup = [&](const QString &scheme) {
        asked << scheme;
        return handler;
    };
    const Launcher launcher(pathOnly(tree), tree.path("prefix"), lookup);
    if (desktopOpens) {
        launcher.runCommand("start.exe " + address, WindowMode::ShowMinimized);
        QTRY_COMPARE(recorded(tree, "open-args"), QStringList{address});
    } else {
        QVERIFY_THROWS_EXCEPTION(PlatformError, launcher.runCommand("start.exe " + address, WindowMode::ShowMinimized));
    }
    QCOMPARE(asked, QStringList{address.left(address.indexOf(u':'))});
    QVERIFY(!QFile::exists(tree.path("wine-args")));
}

// Nothing writes to a pipe in the registry's place: reading it would wait for ever.
void TestLauncher::registryThatIsNoFileIsPassedOver_data()
{
    QTest::addColumn<bool>("pipe");

    QTest::newRow("pipe") << true;
    QTest::newRow("folder") << false;
}

void TestLauncher::registryThatIsNoFileIsPassedOver()
{
    QFETCH(bool, pipe);
    TestTree tree;
    stub(tree, "wine", "wine-args");
    tree.folder("prefix");
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path("prefix/system.reg")).constData(), 0600), 0);
    else
        tree.folder("prefix/system.reg");
    const Launcher launcher(pathOnly(tree), tree.path("prefix"), [](const QString &) { return QString(); });
    QVERIFY_THROWS_EXCEPTION(PlatformError, launcher.runCommand("start.exe unreal://DM-Deck16.unr", WindowMode::ShowMinimized));
    QVERIFY(!QFile::exists(tree.path("wine-args")));
}

void TestLauncher::desktopHandlerMustSuitTheScheme_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("suits");

    QTest::newRow("native Unreal") << "unreal" << "/home/u/.local/share/OldUnreal/UnrealGold/System64/unreal-bin-amd64 %u" << true;
    QTest::newRow("Unreal under Wine") << "unreal" << R"(wine "C:\Unreal\System\Unreal.exe" %u)" << true;
    QTest::newRow("Unreal Tournament native") << "unreal" << "/home/u/.local/share/OldUnreal/UnrealTournament/System64/ut-bin-amd64 %u" << false;
    QTest::newRow("Unreal Tournament under Wine") << "unreal" << R"(wine "C:\UnrealTournament\System\UnrealTournament.exe" %u)" << false;
    QTest::newRow("another program") << "unreal" << "/usr/bin/steam %u" << false;
    QTest::newRow("unbalanced quote") << "unreal" << "unreal-bin \"%u" << false;
    QTest::newRow("empty") << "unreal" << "" << false;
    QTest::newRow("web browser") << "http" << "firefox %u" << true;
    QTest::newRow("blank browser") << "http" << " " << false;
}

void TestLauncher::desktopHandlerMustSuitTheScheme()
{
    QFETCH(QString, scheme);
    QFETCH(QString, command);
    QFETCH(bool, suits);
    QCOMPARE(handlerSuitsScheme(scheme, command), suits);
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
