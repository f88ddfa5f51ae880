/*
 * Tests for MapLauncher: starting the selected map, the cases where it refuses to start, building
 * the start command from match options, and the order of steps in a match start. Each test builds
 * a FakeForm whose platform records what the launcher does: the commands it runs with their window
 * mode, a log of hide, message, show, run and bots entries, the messages it shows, and the maps it
 * notes as started. The tests then compare those records against the sequences they expect.
 * startMatchWith is tested apart from the form, through three callbacks that write into one list,
 * so the order of prepare, run and started can be checked directly.
 */
#include "fakeplatform.h"
#include "core/maplauncher.h"
#include "platform/platformerror.h"

#include <QTest>

using Entry = MapLauncher::EntryPoint;
// Both types must be registered with the meta-type system so they can serve as data-table columns
// that QFETCH reads back.
Q_DECLARE_METATYPE(MapLauncher::EntryPoint)
Q_DECLARE_METATYPE(MatchOptions)

class TestMapLauncher : public QObject
{
    Q_OBJECT
private slots:
    void launchesSelectedMap_data();
    void launchesSelectedMap();
    void nothingSelected_data();
    void nothingSelected();
    void twoClicksRunTwice();
    void failedLaunchIsReported_data();
    void failedLaunchIsReported();
    void nameThatCouldBreakQuotingIsRefused_data();
    void nameThatCouldBreakQuotingIsRefused();
    void webLink();
    void webLinkFailsSilently();
    void matchOptionsFollowTheMapsName_data();
    void matchOptionsFollowTheMapsName();
    void matchStartsAfterItsBots();
    void settingsThatRefuseTheBotsStartNothing();
    void oneOrderForEveryStart_data();
    void oneOrderForEveryStart();
};

void TestMapLauncher::launchesSelectedMap_data()
{
    // Each row gives the way the launch is triggered, the selected file name and the exact command
    // expected.
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("command");

    QTest::newRow("Play Level") << Entry::PlayButton << "DM-Deck16.unr" << "start.exe unreal://DM-Deck16.unr";
    QTest::newRow("double click") << Entry::DoubleClick << "dk-Gloom.UNR" << "start.exe unreal://dk-Gloom.UNR";
    QTest::newRow("menu entry") << Entry::MenuEntry << "Real-Tide.unr" << "start.exe unreal://Real-Tide.unr";
    // The name follows the address scheme verbatim, with no quoting or escaping: double blanks,
    // ampersands and $( ) all pass through as typed.
    QTest::newRow("blanks unquoted") << Entry::PlayButton << "My Map  2.unr" << "start.exe unreal://My Map  2.unr";
    QTest::newRow("shell characters untouched") << Entry::DoubleClick << "a&b $(x).unr"
                                                << "start.exe unreal://a&b $(x).unr";
}

void TestMapLauncher::launchesSelectedMap()
{
    QFETCH(Entry, entry);
    QFETCH(QString, selected);
    QFETCH(QString, command);
    FakeForm form;
    // The list shows a folder outside the game's maps, yet the expected command holds only the
    // file name, so the launch does not depend on the folder being listed.
    form.platform.tree.addFolder(QStringLiteral("E:\\Elsewhere\\Maps")); // not the game's map folder
    form.Dir1.setPath(QStringLiteral("E:\\Elsewhere\\Maps"));
    form.File1.selected = selected;
    // A temporary launcher is enough here, because one call does all the work.
    MapLauncher(form.platform, form.window()).launchSelectedMap(entry);

    QCOMPARE(form.platform.commands.size(), 1);
    QCOMPARE(form.platform.commands.first().first, command);
    // Every launch is run minimized.
    QCOMPARE(form.platform.commands.first().second, WindowMode::ShowMinimized);
    // A successful launch logs only its run entry; the window is neither hidden nor shown again
    // around it.
    QCOMPARE(form.platform.log, QStringList{"run:" + command}); // the window stays as it is
    // The selected name is noted as started exactly once.
    QCOMPARE(form.platform.started, QStringList{selected});
}

void TestMapLauncher::nothingSelected_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QStringList>("log");

    // With nothing selected, the window is hidden while the message box is up and shown again
    // afterwards, in that order.
    const QStringList told{"hide", "message:No Map Selected!", "show"};
    QTest::newRow("Play Level") << Entry::PlayButton << told;
    QTest::newRow("menu entry") << Entry::MenuEntry << told;
    // A double click on no entry does nothing and shows no message.
    QTest::newRow("double click is silent") << Entry::DoubleClick << QStringList();
}

void TestMapLauncher::nothingSelected()
{
    QFETCH(Entry, entry);
    QFETCH(QStringList, log);
    FakeForm form;
    MapLauncher(form.platform, form.window()).launchSelectedMap(entry);
    QCOMPARE(form.platform.log, log);
    QVERIFY(form.platform.commands.isEmpty());
    // messages.first() is read only when a message was expected, because calling it on an empty
    // list is not allowed.
    if (!log.isEmpty()) {
        QCOMPARE(form.platform.messages.first().prompt,
                 QStringLiteral("You must select a map to play from the list on the form!"));
        QCOMPARE(form.platform.messages.first().style, MessageStyle::Ok);
    }
}

void TestMapLauncher::twoClicksRunTwice()
{
    FakeForm form;
    form.File1.selected = QStringLiteral("DM-Deck16.unr");
    MapLauncher launcher(form.platform, form.window());
    // Nothing guards against a repeated click: each call runs its own command, so two calls leave
    // two commands.
    launcher.launchSelectedMap(Entry::PlayButton);
    launcher.launchSelectedMap(Entry::PlayButton);
    QCOMPARE(form.platform.commands.size(), 2);
}

void TestMapLauncher::failedLaunchIsReported_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::newRow("Play Level") << Entry::PlayButton;
    QTest::newRow("double click") << Entry::DoubleClick;
    QTest::newRow("menu entry") << Entry::MenuEntry;
}

void TestMapLauncher::failedLaunchIsReported()
{
    QFETCH(Entry, entry);
    FakeForm form;
    form.File1.selected = QStringLiteral("DM-Deck16.unr");
    // commandsFail makes the fake platform's command runner fail.
    form.platform.commandsFail = true;
    MapLauncher(form.platform, form.window()).launchSelectedMap(entry);
    // The run is attempted first, and only then is the failure reported inside the hide, message,
    // show bracket.
    QCOMPARE(form.platform.log, (QStringList{"run:start.exe unreal://DM-Deck16.unr", "hide",
                                             "message:Cannot Start Level", "show"}));
    // The message quotes the command that failed, so the user can see what was tried.
    QVERIFY(form.platform.messages.first().prompt.contains(QStringLiteral("start.exe unreal://DM-Deck16.unr")));
    QCOMPARE(form.platform.started, QStringList()); // a start that failed is none
}

void TestMapLauncher::nameThatCouldBreakQuotingIsRefused_data()
{
    QTest::addColumn<QString>("selected");

    // Each row holds one character the launcher must refuse in a name: a quote, pipe, angle
    // bracket, backslash, colon, wildcard or line break.
    QTest::newRow("quote") << R"(DM-x" -ini=evil.ini ".unr)";
    QTest::newRow("pipe") << "a|b.unr";
    QTest::newRow("angle bracket") << "a>b.unr";
    QTest::newRow("backslash") << R"(..\..\x.unr)";
    QTest::newRow("colon") << "c:x.unr";
    QTest::newRow("wildcards") << "*?.unr";
    QTest::newRow("line break") << "a\nb.unr";
}

void TestMapLauncher::nameThatCouldBreakQuotingIsRefused()
{
    QFETCH(QString, selected);
    FakeForm form;
    form.File1.selected = selected;
    MapLauncher(form.platform, form.window()).launchSelectedMap(Entry::DoubleClick);
    // A name is refused before anything runs: no command is recorded, and the log has no run
    // entry.
    QVERIFY(form.platform.commands.isEmpty());
    QCOMPARE(form.platform.log, (QStringList{"hide", "message:Cannot Start Level", "show"}));
    // The message names the file that was refused.
    QVERIFY(form.platform.messages.first().prompt.contains(selected));
}

void TestMapLauncher::matchOptionsFollowTheMapsName_data()
{
    QTest::addColumn<MatchOptions>("options");
    QTest::addColumn<QString>("address");

    // Empty options give the bare address. Each option that is set follows it as "?Key=value", in
    // the order Game, Difficulty, Mutator, Listen.
    QTest::newRow("as the map says") << MatchOptions{} << "unreal://DM-Deck16.unr";
    QTest::newRow("game type") << MatchOptions{QStringLiteral("UnrealI.DarkMatch"), {}, {}, {}, false}
                               << "unreal://DM-Deck16.unr?Game=UnrealI.DarkMatch";
    QTest::newRow("difficulty") << MatchOptions{{}, 2, {}, {}, false} << "unreal://DM-Deck16.unr?Difficulty=2";
    // A difficulty of 0 is still written, so the option is tested for being set rather than for
    // being non-zero.
    QTest::newRow("easy is a difficulty too") << MatchOptions{{}, 0, {}, {}, false} << "unreal://DM-Deck16.unr?Difficulty=0";
    // The bot count never appears in the address; startMatch hands it to the platform in a
    // separate step.
    QTest::newRow("bots are no address option") << MatchOptions{{}, {}, 8, {}, false} << "unreal://DM-Deck16.unr";
    // Several mutators are joined by commas behind a single Mutator key.
    QTest::newRow("mutators") << MatchOptions{{}, {}, {}, {QStringLiteral("Arena.Rockets"), QStringLiteral("Pkg.Low_G")}, false}
                              << "unreal://DM-Deck16.unr?Mutator=Arena.Rockets,Pkg.Low_G";
    QTest::newRow("listen") << MatchOptions{{}, {}, {}, {}, true} << "unreal://DM-Deck16.unr?Listen";
    QTest::newRow("together")
        << MatchOptions{QStringLiteral("UnrealShare.DeathMatchGame"), 6, 12, {QStringLiteral("A.B")}, true}
        << "unreal://DM-Deck16.unr?Game=UnrealShare.DeathMatchGame?Difficulty=6?Mutator=A.B?Listen";
    // Values that are not Package.Class, such as "Pkg.X?Listen" or "A.B?Game=C.D", are dropped one
    // by one, so no value can add options of its own; the valid "Ok.Fine" is kept.
    QTest::newRow("names not Package.Class are left out")
        << MatchOptions{QStringLiteral("Pkg.X?Listen"), {}, {}, {QStringLiteral("A.B?Game=C.D"), QStringLiteral("Ok.Fine")}, false}
        << "unreal://DM-Deck16.unr?Mutator=Ok.Fine";
}

void TestMapLauncher::matchOptionsFollowTheMapsName()
{
    QFETCH(MatchOptions, options);
    QFETCH(QString, address);
    // mapCommand is static: it takes the map name and the options and returns "start.exe "
    // followed by the address.
    QCOMPARE(MapLauncher::mapCommand(QStringLiteral("DM-Deck16.unr"), options), QStringLiteral("start.exe ") + address);
}

void TestMapLauncher::matchStartsAfterItsBots()
{
    FakeForm form;
    form.File1.selected = QStringLiteral("DM-Deck16.unr");
    MapLauncher(form.platform, form.window()).startMatch(MatchOptions{QStringLiteral("UnrealI.DarkMatch"), 1, 8, {}, false});
    // The bots are set first, logged as "bots:8", and only then does the game run, with the game
    // type and difficulty in its address but no bot count.
    QCOMPARE(form.platform.log, (QStringList{"bots:8", "run:start.exe unreal://DM-Deck16.unr?Game=UnrealI.DarkMatch?Difficulty=1"}));
}

void TestMapLauncher::settingsThatRefuseTheBotsStartNothing()
{
    FakeForm form;
    form.File1.selected = QStringLiteral("DM-Deck16.unr");
    // matchRefusal is the text the fake's bot step returns to say the settings could not be
    // written.
    form.platform.matchRefusal = QStringLiteral("/games/Unreal/System/Unreal.ini: read-only");
    MapLauncher(form.platform, form.window()).startMatch(MatchOptions{{}, {}, 8, {}, false});
    QVERIFY(form.platform.commands.isEmpty());
    // The bot step is attempted, its refusal is reported inside hide, message, show, and no run
    // follows.
    QCOMPARE(form.platform.log, (QStringList{"bots:8", "hide", "message:Cannot Start Level", "show"}));
    // The refusal text is placed after a carriage return at the end of the message.
    QVERIFY(form.platform.messages.first().prompt.endsWith(u"\r/games/Unreal/System/Unreal.ini: read-only"));
}

void TestMapLauncher::webLink()
{
    FakeForm form;
    MapLauncher(form.platform, form.window()).openWebSite();
    QCOMPARE(form.platform.commands.size(), 1);
    // The web site opens through the same start.exe runner, also minimized.
    QCOMPARE(form.platform.commands.first().first,
             QStringLiteral("start.exe http://www.brackenfold.example/brackenfold"));
    QCOMPARE(form.platform.commands.first().second, WindowMode::ShowMinimized);
}

void TestMapLauncher::webLinkFailsSilently()
{
    FakeForm form;
    form.platform.commandsFail = true;
    MapLauncher(form.platform, form.window()).openWebSite();
    // A failed web link logs only its run attempt: there is no hide, no show and no message.
    QCOMPARE(form.platform.log, QStringList{"run:start.exe http://www.brackenfold.example/brackenfold"});
    QVERIFY(form.platform.messages.isEmpty());
}

void TestMapLauncher::oneOrderForEveryStart_data()
{
    QTest::addColumn<QString>("map");
    // A negative count leaves options.bots unset, which is a plain start.
    QTest::addColumn<int>("bots"); // -1: a plain start
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("result");

    using R = MatchStart::Result;
    // A plain start never calls prepare, so the settings are left untouched.
    QTest::newRow("plain: the settings untouched") << "DM-Deck16.unr" << -1 << "" << true
                                                   << QStringList{"run:start.exe unreal://DM-Deck16.unr", "started:DM-Deck16.unr"} << int(R::Started);
    QTest::newRow("bots first, then the game") << "DM-Deck16.unr" << 8 << "" << true
                                               << QStringList{"prepare:8", "run:start.exe unreal://DM-Deck16.unr", "started:DM-Deck16.unr"}
                                               << int(R::Started);
    // A non-empty refusal from prepare stops the sequence right there, with result
    // SettingsRefused.
    QTest::newRow("settings refused: nothing runs") << "DM-Deck16.unr" << 8 << "read-only" << true << QStringList{"prepare:8"}
                                                    << int(R::SettingsRefused);
    // When run throws, the start is not noted and the result is NothingRuns.
    QTest::newRow("nothing can run it: no start noted") << "DM-Deck16.unr" << 8 << "" << false
                                                        << QStringList{"prepare:8", "run:start.exe unreal://DM-Deck16.unr"} << int(R::NothingRuns);
    // A name with quotes is refused before prepare, so not a single step is recorded.
    QTest::newRow("a name the handler cannot take") << "DM-\"Q\".unr" << 8 << "" << true << QStringList() << int(R::NameRefused);
}

// The window's dialog and --play start a match through the one sequence.
void TestMapLauncher::oneOrderForEveryStart()
{
    QFETCH(QString, map);
    QFETCH(int, bots);
    QFETCH(QString, refusal);
    QFETCH(bool, runs);
    QFETCH(QStringList, steps);
    QFETCH(int, result);
    QStringList done;
    // The starter is made of three callbacks. The first prepares the settings and returns a
    // refusal text, empty when they were accepted. The second runs the command and throws
    // PlatformError on failure. The third notes the map as started.
    const MatchStarter starter{[&](const MatchOptions &options) {
                                   // value_or(-1) only formats the log entry; in this table
                                   // prepare is called only in rows where bots is set.
                                   done << QStringLiteral("prepare:%1").arg(options.bots.value_or(-1));
                                   return refusal;
                               },
                               [&](const QString &command) {
                                   done << QStringLiteral("run:") + command;
                                   if (!runs)
                                       throw PlatformError(PlatformError::Kind::Missing, QStringLiteral("no program"));
                               },
                               [&](const QString &started) { done << QStringLiteral("started:") + started; }};
    MatchOptions options;
    if (bots >= 0)
        options.bots = bots;
    // The result is cast to int so it matches the int column it is compared against.
    QCOMPARE(int(startMatchWith(starter, map, options).result), result);
    QCOMPARE(done, steps);
}

// No widgets are created, because the fake platform stands in for the window, so a GUI-less main
// is enough.
QTEST_GUILESS_MAIN(TestMapLauncher)
#include "tst_maplauncher.moc"
