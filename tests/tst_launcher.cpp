#include "platform/games/launcher.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "testtree.h"

#include <QDir>
#include <QTest>

Q_DECLARE_METATYPE(WindowMode)

#include <algorithm>
#include <fcntl.h>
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
    void wineHandlerMustRunTheGameToStart_data();
    void wineHandlerMustRunTheGameToStart();
    void registryThatIsNoFileIsPassedOver_data();
    void registryThatIsNoFileIsPassedOver();
    void desktopHandlerMustSuitTheScheme_data();
    void desktopHandlerMustSuitTheScheme();
    void environmentIsHandedOnByteForByte();
    void noDescriptorOfOursReachesTheProgram();
    void aFailedSecondForkIsAFailedStart();

private:
    void script(const TestTree &tree, const QString &name, const QString &body, const QString &record);
    void stub(const TestTree &tree, const QString &name, const QString &record);
    HostEnvironment pathOnly(const TestTree &tree) const;
    QStringList recorded(const TestTree &tree, const QString &record) const;
};

// A shell script on the private search path; "%1" in its body stands for its record's path.
void TestLauncher::script(const TestTree &tree, const QString &name, const QString &body, const QString &record)
{
    // QString::arg puts the record's path in place of every %1 and leaves printf's %s alone, since
    // it is no numbered marker.
    tree.file("bin/" + name, QString(QStringLiteral("#!/bin/sh\n") + body).arg(tree.path(record)).toUtf8());
    // Owner read and execute only: the shell must read the script to run it.
    QFile::setPermissions(tree.path("bin/" + name), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

void TestLauncher::stub(const TestTree &tree, const QString &name, const QString &record)
{
    // Writing to a .tmp file and renaming it makes the record appear only once complete, so a poll
    // never reads half of it.
    script(tree, name,
           QStringLiteral("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1.tmp'\nprintf '%s' \"$WINEPREFIX\" > '%1.prefix'\n"
                          "/bin/mv '%1.tmp' '%1'\n"),
           record);
}

HostEnvironment TestLauncher::pathOnly(const TestTree &tree) const
{
    HostEnvironment environment;
    // With PATH the only variable, programs are found only in the tree's bin folder, and nothing
    // else of the test's environment reaches them.
    environment.insert("PATH", QFile::encodeName(tree.path("bin")));
    return environment;
}

QStringList TestLauncher::recorded(const TestTree &tree, const QString &record) const
{
    QFile file(tree.path(record));
    // A missing record gives an empty list, which keeps QTRY_COMPARE polling until the stub has
    // run.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Example: arguments a and b are recorded as "a\0b\0", which splits into "a", "b" and an empty
    // last item; an empty record splits into one empty item and so yields no arguments.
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
    // Characters a shell would act on must reach the stub as plain text, and the check after the
    // launch makes sure no file named pwned appeared in the tree.
    QTest::newRow("shell characters") << "a; rm -rf x $(touch pwned) `id` & | > out";
    QTest::newRow("trailing blank") << "x ";
    // An empty rest after the blank still yields one empty argument, unlike
    // programWithoutArguments, where no blank follows the name.
    QTest::newRow("empty rest") << "";
    QTest::newRow("non-ASCII") << QString::fromUtf8("unreal://Ümlaut-Kärte.unr");
}

void TestLauncher::restOfLineIsOneUnchangedArgument()
{
    QFETCH(QString, rest);
    TestTree tree;
    stub(tree, "recorder", "args");
    Launcher(pathOnly(tree), HostPath()).runCommand("recorder " + rest, WindowMode::ShowMinimized);
    QTRY_COMPARE(recorded(tree, "args"), QStringList{rest});
    QVERIFY(!QFile::exists(tree.path("pwned")));
}

void TestLauncher::programWithoutArguments()
{
    TestTree tree;
    stub(tree, "recorder", "args");
    Launcher(pathOnly(tree), HostPath()).runCommand("recorder", WindowMode::ShowMinimized);
    // Waits for the record to exist rather than for its content, since an unwritten record and an
    // empty one both read as no arguments.
    QTRY_VERIFY(QFile::exists(tree.path("args")));
    QCOMPARE(recorded(tree, "args"), QStringList());
}

void TestLauncher::nothingToStartIsAnError_data()
{
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("unknown program") << "nosuchprogram x";
    // An empty line, or one starting with a blank, leaves no program name, so these throw although
    // recorder is on the search path.
    QTest::newRow("empty line") << "";
    QTest::newRow("leading blank") << " recorder";
    // With no prefix and no desktop lookup, start.exe has nothing to stand in for it, even with an
    // address.
    QTest::newRow("start without handler") << "start.exe unreal://DM-Deck16.unr";
    QTest::newRow("start without address") << "start.exe";
    QTest::newRow("start with no scheme") << "start.exe DM-Deck16.unr";
}

void TestLauncher::nothingToStartIsAnError()
{
    QFETCH(QString, commandLine);
    TestTree tree;
    stub(tree, "recorder", "args");
    QVERIFY_THROWS_EXCEPTION(PlatformError, Launcher(pathOnly(tree), HostPath()).runCommand(commandLine, WindowMode::ShowMinimized));
}

void TestLauncher::standsInForStartThroughWine_data()
{
    QTest::addColumn<WindowMode>("windowMode");
    QTest::addColumn<QStringList>("expected");

    // Minimised adds /min between start and the address, and the address keeps its blanks as one
    // argument.
    QTest::newRow("minimised") << WindowMode::ShowMinimized << QStringList{"start", "/min", "unreal://DM My Map.unr"};
    QTest::newRow("normal") << WindowMode::Normal << QStringList{"start", "unreal://DM My Map.unr"};
}

void TestLauncher::standsInForStartThroughWine()
{
    QFETCH(WindowMode, windowMode);
    QFETCH(QStringList, expected);
    TestTree tree;
    stub(tree, "wine", "wine-args");
    // A prefix registry holding an open command for the scheme; its key's case differs from the
    // address's scheme, and with no games set this key alone sends the address to wine start.
    tree.file("prefix/system.reg", "WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\Unreal\\\\shell\\\\open\\\\command] "
                                   "1700000000\n@=\"\\\"C:\\\\Unreal\\\\System\\\\Unreal.exe\\\" \\\"%1\\\"\"\n");
    Launcher(pathOnly(tree), HostPath::fromText(tree.path("prefix"))).runCommand("start.exe unreal://DM My Map.unr", windowMode);
    QTRY_COMPARE(recorded(tree, "wine-args"), expected);
    QFile prefix(tree.path("wine-args.prefix"));
    QVERIFY(prefix.open(QIODevice::ReadOnly));
    // The stub saw WINEPREFIX set to the prefix folder.
    QCOMPARE(QString::fromUtf8(prefix.readAll()), tree.path("prefix"));
}

void TestLauncher::standsInForStartThroughTheDesktop_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("desktopOpens");

    // Wine registers http here too: a web address still goes to the desktop's browser first.
    QTest::newRow("web address") << "http://www.example.org/brackenfold" << "firefox %u" << true;
    // The prefix has no open command for this scheme, so the desktop handler is used when it suits
    // the scheme; one for another game's program, or none, leaves nothing to start and throws.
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
    // Only an http key with no value, so the prefix holds no command for the other scheme.
    tree.file("prefix/system.reg", "[Software\\\\Classes\\\\http\\\\shell\\\\open\\\\command] 1\n");
    QStringList asked;
    // Records each scheme the launcher asks about and answers with the row's handler.
    const auto lookup = [&](const QString &scheme) {
        asked << scheme;
        return handler;
    };
    const Launcher launcher(pathOnly(tree), HostPath::fromText(tree.path("prefix")), lookup);
    if (desktopOpens) {
        launcher.runCommand("start.exe " + address, WindowMode::ShowMinimized);
        QTRY_COMPARE(recorded(tree, "open-args"), QStringList{address});
    } else {
        QVERIFY_THROWS_EXCEPTION(PlatformError, launcher.runCommand("start.exe " + address, WindowMode::ShowMinimized));
    }
    // The lookup is asked exactly once, with the text before the first colon: "http" for the web
    // address and "unreal" for the others.
    QCOMPARE(asked, QStringList{address.left(address.indexOf(u':'))});
    // Wine never runs in these cases, whether the desktop opens the address or the launch fails.
    QVERIFY(!QFile::exists(tree.path("wine-args")));
}

// The prefix's handler takes the match only when it runs the installation whose files were
// read: another program of the prefix (Unreal Tournament's) must not. Otherwise the game's
// own program is started with the address.
void TestLauncher::wineHandlerMustRunTheGameToStart_data()
{
    QTest::addColumn<QString>("command"); // the handler's command line; empty: none registered
    QTest::addColumn<bool>("throughHandler");

    QTest::newRow("this program") << R"("C:\Unreal\System\Unreal.exe" "%1")" << true;
    // Drive letter, folder and file names match regardless of case, and the quotes around the
    // program may be left out.
    QTest::newRow("this program, other case, unquoted") << R"(c:\unreal\SYSTEM\unreal.EXE %1)" << true;
    // PREFIX is replaced below by the prefix's own path, so the program is reached through the z:
    // drive, which maps to /.
    QTest::newRow("this program through another drive") << R"("Z:PREFIX\drive_c\Unreal\System\Unreal.exe" "%1")" << true;
    QTest::newRow("another program") << R"("C:\UnrealTournament\System\UnrealTournament.exe" "%1")" << false;
    // A program that does not exist in the prefix counts as another program.
    QTest::newRow("a program that is not there") << R"("C:\Unreal2\System\Unreal.exe" "%1")" << false;
    QTest::newRow("none") << "" << false;
    // An unclosed quote leaves the command unreadable, so the handler is not taken.
    QTest::newRow("a malformed command") << R"("C:\Unreal\System\Unreal.exe %1)" << false;
    QTest::newRow("an empty command") << R"(  )" << false;
}

void TestLauncher::wineHandlerMustRunTheGameToStart()
{
    QFETCH(QString, command);
    QFETCH(bool, throughHandler);
    TestTree tree;
    stub(tree, "wine", "wine-args");
    tree.file("prefix/drive_c/Unreal/System/Unreal.exe");
    tree.file("prefix/drive_c/Unreal/Maps/DM-Deck16.unr");
    tree.file("prefix/drive_c/UnrealTournament/System/UnrealTournament.exe");
    // These links let the handler's Windows paths resolve to host paths: c: to drive_c, and z: to
    // the host's root.
    tree.link("prefix/dosdevices/c:", "../drive_c");
    tree.link("prefix/dosdevices/z:", "/");
    QString value = command;
    // Example: a prefix at /tmp/t/prefix turns Z:PREFIX into Z:\tmp\t\prefix, and the row's
    // \drive_c path continues under it.
    value.replace(QStringLiteral("Z:PREFIX"), QStringLiteral("Z:") + QString(tree.path("prefix")).replace(u'/', u'\\'));
    // Escapes the value for the registry's quoted form. Backslashes are doubled first; otherwise
    // the backslash put before each quote would be doubled too.
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // An empty command writes only the registry's header, so no handler is registered.
    tree.file("prefix/system.reg", "WINE REGISTRY Version 2\n\n"
                                   + (command.isEmpty() ? QByteArray()
                                                        : "[Software\\\\Classes\\\\unreal\\\\shell\\\\open\\\\command] 1700000000\n@=\""
                                                              + value.toUtf8() + "\"\n"));
    Installation game;
    game.gameFolder = HostPath::fromText(tree.path("prefix/drive_c/Unreal"));
    game.mapsFolder = game.gameFolder / "Maps";
    game.prefix = HostPath::fromText(tree.path("prefix"));
    const QByteArray program = QFile::encodeName(tree.path("prefix/drive_c/Unreal/System/Unreal.exe"));
    // The game's own way to start: wine with the program's host path, WINEPREFIX set to the
    // prefix, in the System folder. It runs whenever the prefix's handler is not taken.
    game.start = {"wine", {program}, {{"WINEPREFIX", game.prefix.bytes()}}, game.gameFolder / "System"};
    Launcher launcher(pathOnly(tree), game.prefix);
    // One installation, chosen as index 0, with its maps folder supplied by the lambda.
    launcher.setGames(GameInstallations({game}, 0), [&game] { return game.mapsFolder; });
    launcher.runCommand("start.exe unreal://DM-Deck16.unr?Game=UnrealShare.DeathMatchGame", WindowMode::ShowMinimized);
    const QString address = QStringLiteral("unreal://DM-Deck16.unr?Game=UnrealShare.DeathMatchGame");
    // Through the handler the stub gets start, /min and the address; otherwise it gets the game's
    // program path, then the same address with its query text.
    const QStringList expected = throughHandler ? QStringList{"start", "/min", address} : QStringList{QFile::decodeName(program), address};
    QTRY_COMPARE(recorded(tree, "wine-args"), expected);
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
    // A named pipe in the registry file's place; the other row makes it a folder instead.
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path("prefix/system.reg")).constData(), 0600), 0);
    else
        tree.folder("prefix/system.reg");
    // The desktop lookup answers with no handler, so once the registry is passed over nothing can
    // start the address.
    const Launcher launcher(pathOnly(tree), HostPath::fromText(tree.path("prefix")), [](const QString &) { return QString(); });
    QVERIFY_THROWS_EXCEPTION(PlatformError, launcher.runCommand("start.exe unreal://DM-Deck16.unr", WindowMode::ShowMinimized));
    // Wine never ran, so the launcher gave up rather than start anything.
    QVERIFY(!QFile::exists(tree.path("wine-args")));
}

void TestLauncher::desktopHandlerMustSuitTheScheme_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("suits");

    // A command that runs the game's binary suits the unreal scheme, natively or under wine.
    // Another game's binary, another program, an unbalanced quote or an empty command does not
    // suit it. For http, any nonblank command suits.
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

// A value that is not UTF-8 (a Latin-1 home) reaches the program as its own bytes, and the
// launcher's own variables are set over the user's.
void TestLauncher::environmentIsHandedOnByteForByte()
{
    TestTree tree;
    // printf '%s' writes $LATIN exactly, with no newline added, before the rename puts it in
    // place.
    script(tree, "recorder", QStringLiteral("printf '%s' \"$LATIN\" > '%1.tmp'; /bin/mv '%1.tmp' '%1'\n"), "latin");
    HostEnvironment environment = pathOnly(tree);
    // Byte 0xFF never occurs in UTF-8, so any decoding and re-encoding on the way would change
    // this value.
    environment.insert("LATIN", "caf\xe9 \xff");
    Launcher(environment, HostPath()).runCommand("recorder x", WindowMode::Normal);
    QTRY_VERIFY(QFile::exists(tree.path("latin")));
    QFile recorded(tree.path("latin"));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(recorded.readAll(), QByteArray("caf\xe9 \xff"));
}

// Descriptors on /dev/null beyond the standard streams that this process hands to any program
// it starts: its own starter may have left some open.
qsizetype inheritedNullDescriptors()
{
    // Counts descriptors above 2 that lack close-on-exec and point at /dev/null. A negative flags
    // result means the descriptor had already closed after the listing was read, so it is not
    // counted.
    qsizetype count = 0;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = entry.fileName().toInt();
        const int flags = ::fcntl(fd, F_GETFD);
        count += fd > 2 && flags >= 0 && !(flags & FD_CLOEXEC) && entry.symLinkTarget() == u"/dev/null";
    }
    return count;
}

// The program gets its standard streams and nothing else of the launcher's.
void TestLauncher::noDescriptorOfOursReachesTheProgram()
{
    TestTree tree;
    // The shell gives way to find, which lists what the program was given.
    script(tree, "fds", QStringLiteral("exec /usr/bin/find /proc/self/fd/ -mindepth 1 -printf '%f %l\\n' > '%1'\n"), "fds");
    Launcher(pathOnly(tree), HostPath()).runCommand("fds", WindowMode::Normal);
    QTRY_VERIFY(QFile::exists(tree.path("fds")));
    QFile recorded(tree.path("fds"));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // The shell creates the file before find writes to it, so the file can exist while still
    // empty.
    QTRY_VERIFY(recorded.size() > 0);
    const QList<QByteArray> lines = recorded.readAll().split('\n');
    // Standard input reaches the program on /dev/null.
    QVERIFY(lines.contains("0 /dev/null"));
    const auto beyondTheStreams = [](const QByteArray &line) { return !line.startsWith("0 ") && line.endsWith(" /dev/null"); };
    // Example: if this test was itself started with fd 5 open on /dev/null and not close-on-exec,
    // one such line is allowed; any more came from the launcher.
    QCOMPARE(std::count_if(lines.begin(), lines.end(), beyondTheStreams), inheritedNullDescriptors());
}

// Run with the second fork refused (the CTest entry preloads the failure): the launch fails,
// as a failed first fork or exec does, and nothing runs.
void TestLauncher::aFailedSecondForkIsAFailedStart()
{
    // Runs only when the environment variable reads fork-in-child, the mode in which the second
    // fork is refused.
    if (qgetenv("TARNWICK_FAIL") != "fork-in-child")
        QSKIP("needs the second fork refused");
    TestTree tree;
    stub(tree, "recorder", "args");
    QVERIFY_THROWS_EXCEPTION(PlatformError, Launcher(pathOnly(tree), HostPath()).runCommand("recorder x", WindowMode::Normal));
    // Gives a program that was started anyway time to write its record before the record's absence
    // is checked.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(tree.path("args")));
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
