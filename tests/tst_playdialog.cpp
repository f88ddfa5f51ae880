// "Play with Options": the dialog's choices, the memory of them, and the map list's ways into
// it, on the real window over a made-up Wine installation.
#include "formfixture.h"
#include "modalhelper.h"
#include "platform/files/drivetable.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/qt/filelistview.h"
#include "ui/maplistmenu.h"
#include "ui/matchmemory.h"
#include "ui/playdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(MatchOptions)

namespace {

// Registers MatchOptions as a Qt meta-type so QTest::addColumn and QFETCH can carry it as a column
// of data-driven rows.
const QByteArray gameTexts = "[Public]\r\n"
                             "Object=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)\r\n"
                             "Object=(Name=UnrealI.DarkMatch,Class=Class,MetaClass=Engine.GameInfo)\r\n"
                             "Object=(Name=Arena.Rockets,Class=Class,MetaClass=Engine.Mutator,"
                             "Description=\"Rocket Arena,Rockets only, <b>no</b> health\")\r\n"
                             "Object=(Name=Pkg.LowGravity,Class=Class,MetaClass=Engine.Mutator,Description=\"Low Gravity\")\r\n"
                             "[DeathMatchGame]\r\nGameName=\"DeathMatch\"\r\n[DarkMatch]\r\nGameName=\"Dark Match\"\r\n";
// These bytes are compared whole after each launch, so any rewrite must keep the leading comment
// line, the blank line, the other section and the CRLF endings. Only InitialBots=2 may change.
const QByteArray settings = "; kept as it is\r\n[UnrealShare.DeathMatchGame]\r\nInitialBots=2\r\n\r\n[Engine.Engine]\r\nx=1\r\n";

// With patched set, this returns the catalog of a made-up installation folder that holds only
// SystemLocalized/int/x.int, and the populated catalog above is not used. The dialog test expects
// that catalog to offer seven difficulties and no game types or mutators.
GameCatalog catalog(bool patched = false)
{
    GameCatalog catalog;
    catalog.addTextFile(gameTexts);
    if (patched) {
        // The patch is told by its folder; a catalog read from one is made in tst_gamefiles.
        TestTree tree;
        tree.file(QStringLiteral("Unreal/SystemLocalized/int/x.int"));
        Installation game;
        game.gameFolder = HostPath(tree.path(QStringLiteral("Unreal")).toUtf8());
        return GameCatalog::ofInstallation(game);
    }
    return catalog;
}

// Collects the item texts in display order, so a whole combo box can be compared with one list.
QStringList itemsOf(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Searches all descendants, not just direct children, and returns the first of the given type
// whose accessible name matches. It returns null when none does, and the callers dereference the
// result directly.
template <typename Control>
Control *control(QWidget *dialog, const QString &accessibleName)
{
    for (Control *found : dialog->findChildren<Control *>()) {
        if (found->accessibleName() == accessibleName)
            return found;
    }
    return nullptr;
}

// The fake start.exe ends every argument with a NUL, so splitting leaves one empty last piece,
// which is dropped. For example, "a\0b\0" gives {"a", "b"}. A missing record gives an empty list,
// so QTRY_COMPARE keeps polling until the launch has written it.
QList<QByteArray> recorded(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> arguments = file.readAll().split('\0');
    arguments.removeLast();
    return arguments;
}

// Returns an empty array when the file cannot be opened, which then differs from any expected
// settings.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window on a Wine installation the finder would report, with the game's text files
// and settings, and a "start.exe" on the search path that records its arguments.
struct MatchFixture
{
    MatchFixture()
    {
        // Sends remembered choices into a temporary folder, so no test sees choices kept by
        // another test or by the user's own configuration.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        tree.file(QStringLiteral("drive_c/Unreal/System/Unreal.exe"));
        tree.file(QStringLiteral("drive_c/Unreal/System/UnrealI.int"), gameTexts);
        tree.file(QStringLiteral("drive_c/Unreal/System/Unreal.ini"), settings);
        for (const char *map : {"DM-Deck.unr", "DK-Gloom.unr", "Entry.unr"})
            tree.file(QStringLiteral("drive_c/Unreal/Maps/") + QLatin1String(map));
        // The dosdevices link is what makes drive C of the prefix lead to drive_c once the drive
        // table is read from the tree root.
        tree.link(QStringLiteral("dosdevices/c:"), QStringLiteral("../drive_c"));
        // The script writes each argument plus a NUL to a temporary file, then moves it onto the
        // record path. The record therefore appears complete in one step, and recorded() never
        // reads half a list. mv is named by absolute path because PATH is limited to bin below.
        tree.file(QStringLiteral("bin/start.exe"),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\n/bin/mv \"$0.tmp\" \"" + record().toUtf8() + "\"\n");
        ::chmod(tree.path(QStringLiteral("bin/start.exe")).toUtf8(), 0755);

        Installation game;
        game.gameFolder = HostPath(tree.path(QStringLiteral("drive_c/Unreal")).toUtf8());
        game.mapsFolder = game.gameFolder / "Maps";
        game.prefix = HostPath(tree.path().toUtf8());
        HostEnvironment environment;
        // PATH holds only the bin folder, so the fake start.exe is the only program a launch can
        // find by name.
        environment.insert("PATH", tree.path(QStringLiteral("bin")).toUtf8());
        platform = std::make_unique<QtPlatform>(*DriveTable::fromWinePrefix(tree.path()), QList<Installation>{game}, environment);
        form = std::make_unique<Form1>(*platform);
        form->load();
        form->show();
        list = &form->controlAs<FileListView>(QStringLiteral("File1"));
    }

    QString record() const { return tree.path(QStringLiteral("launched")); }
    QString ini() const { return tree.path(QStringLiteral("drive_c/Unreal/System/Unreal.ini")); }

    void select(const QString &name)
    {
        // QAbstractItemModel::match defaults to starts-with matching with wrap, searching from the
        // first row. QVERIFY returns from this function on failure, so no index is set.
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name);
        QVERIFY(!found.isEmpty());
        list->setCurrentIndex(found.first());
    }

    // Opens the dialog with Ctrl+Return on the list, and runs the action in it.
    void playWithOptions(const std::function<void(QDialog *)> &action)
    {
        bool ran = false;
        // The action runs while the dialog is modal, which is why the main window is checked to be
        // hidden. If that check fails, the lambda returns before setting ran, and the QVERIFY(ran)
        // below fails too.
        whenModalOpens([&](QWidget *open) {
            QVERIFY(!form->isVisible());
            action(qobject_cast<QDialog *>(open));
            ran = true;
        });
        // The Ctrl+Return shortcut is tied to the list, so the list must have focus for the key
        // press to open the dialog.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(ran);
        // The main window must be shown again once the dialog has closed, whichever way it closed.
        QVERIFY(form->isVisible());
    }

    QTemporaryDir config;
    TestTree tree;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Form1> form;
    FileListView *list = nullptr;
};

// Only buttons whose text is exactly "Play" are clicked, so a text with a mnemonic marker would
// not match.
void clickPlay(QDialog *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == u"Play")
            button->click();
    }
}

} // namespace

// Each _data slot feeds rows to the test slot of the same name. Every test builds its own dialog,
// catalog or MatchFixture, so the tests share no state apart from the environment.
class TestPlayDialog : public QObject
{
    Q_OBJECT
private slots:
    void dialogOffersWhatTheInstallationLists_data();
    void dialogOffersWhatTheInstallationLists();
    void choicesComeBackAsSet_data();
    void choicesComeBackAsSet();
    void everyControlIsNamedAndReachedByKeyboard();
    void mutatorHelpIsShownAsWritten();
    void choicesAreRememberedPerInstallation();
    void listMenuOffersBothStarts();
    void matchStartsWithTheChoicesAndTheirBots();
    void settingsThatCannotTakeTheBotsStartNothing();
    void botsOnlyWhereTheGameTypeReadsThem_data();
    void botsOnlyWhereTheGameTypeReadsThem();
    void untouchedDialogLeavesTheSettingsAsTheyWere();
};

void TestPlayDialog::dialogOffersWhatTheInstallationLists_data()
{
    QTest::addColumn<bool>("patched");
    QTest::addColumn<QString>("defaultGameType");
    QTest::addColumn<QStringList>("offeredTypes");
    QTest::addColumn<QStringList>("difficulties");
    QTest::addColumn<QStringList>("mutators");

    const QStringList stock{"Easy", "Medium", "Hard", "Unreal"};
    // The first offered type is "As the map says". It names the map's type by its shown name when
    // the catalog lists it, by class name when it does not, and stays bare when the map names
    // none. The listed types follow by shown name, so "Dark Match" comes before "DeathMatch" even
    // though the text file lists them the other way round. Mutators are ordered the same way.
    QTest::newRow("the map names a listed game type")
        << false << "UnrealI.DarkMatch" << QStringList{"As the map says (Dark Match)", "Dark Match", "DeathMatch"} << stock
        << QStringList{"Low Gravity", "Rocket Arena"};
    QTest::newRow("the map names an unlisted game type")
        << false << "Botpack.CTFGame" << QStringList{"As the map says (Botpack.CTFGame)", "Dark Match", "DeathMatch"} << stock
        << QStringList{"Low Gravity", "Rocket Arena"};
    QTest::newRow("the map names none")
        << false << "" << QStringList{"As the map says", "Dark Match", "DeathMatch"} << stock << QStringList{"Low Gravity", "Rocket Arena"};
    // The patched catalog lists no types or mutators, so only the bare "As the map says" entry
    // remains.
    QTest::newRow("community patch")
        << true << "" << QStringList{"As the map says"}
        << QStringList{"Easy", "Medium", "Hard", "Unreal", "Extreme", "Nightmare", "Ultra-Unreal"} << QStringList{};
}

void TestPlayDialog::dialogOffersWhatTheInstallationLists()
{
    QFETCH(bool, patched);
    QFETCH(QString, defaultGameType);
    QFETCH(QStringList, offeredTypes);
    QFETCH(QStringList, difficulties);
    QFETCH(QStringList, mutators);
    MapInfo info;
    info.readable = true;
    info.title = QStringLiteral("Deck Sixteen");
    info.defaultGameType = defaultGameType;
    // The last argument is the installation's bot count. With 0, the default choices below report
    // bots as 0.
    PlayDialog dialog(QStringLiteral("DM-Deck16.unr"), info, catalog(patched), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Play DM-Deck16.unr"));
    QCOMPARE(itemsOf(*control<QComboBox>(&dialog, QStringLiteral("Game type"))), offeredTypes);
    QCOMPARE(itemsOf(*control<QComboBox>(&dialog, QStringLiteral("Difficulty"))), difficulties);
    auto *bots = control<QSpinBox>(&dialog, QStringLiteral("Bots"));
    QCOMPARE(bots->minimum(), 0);
    // The spin box clamps to this range; a set value of 40 comes back as 31 in
    // choicesComeBackAsSet.
    QCOMPARE(bots->maximum(), 31);
    QStringList shownMutators;
    auto *list = control<QListWidget>(&dialog, QStringLiteral("Mutators"));
    for (int row = 0; row < list->count(); ++row)
        shownMutators << list->item(row)->text();
    QCOMPARE(shownMutators, mutators);
    // The defaults: the map's game type, Medium, the installation's bots, no mutator, no server.
    QCOMPARE(dialog.choices(), (MatchOptions{QString(), 1, 0, {}, false}));
}

void TestPlayDialog::choicesComeBackAsSet_data()
{
    QTest::addColumn<MatchOptions>("set");
    QTest::addColumn<MatchOptions>("chosen");
    // Mutators in the order the dialog lists them, by their shown names.
    const MatchOptions full{QStringLiteral("UnrealI.DarkMatch"), 3, 12, {QStringLiteral("Pkg.LowGravity"), QStringLiteral("Arena.Rockets")}, true};
    QTest::newRow("every choice") << full << full;
    // Names are matched without regard to letter case and come back in the catalog's spelling.
    QTest::newRow("names in other letter case")
        << MatchOptions{QStringLiteral("unreali.darkmatch"), 0, 1, {QStringLiteral("ARENA.ROCKETS")}, false}
        << MatchOptions{QStringLiteral("UnrealI.DarkMatch"), 0, 1, {QStringLiteral("Arena.Rockets")}, false};
    // An unlisted type or mutator is dropped. Difficulty 6, past the fourth entry, falls back to 1
    // (Medium), and 40 bots clamps to the maximum of 31.
    QTest::newRow("what the installation no longer lists falls back")
        << MatchOptions{QStringLiteral("Gone.Game"), 6, 40, {QStringLiteral("Gone.Mutator")}, false}
        << MatchOptions{QString(), 1, 31, {}, false};
    // A default MatchOptions leaves bots unset, so the dialog keeps the 0 it was built with and
    // every other field takes its default.
    QTest::newRow("nothing remembered") << MatchOptions{} << MatchOptions{QString(), 1, 0, {}, false};
}

void TestPlayDialog::choicesComeBackAsSet()
{
    QFETCH(MatchOptions, set);
    QFETCH(MatchOptions, chosen);
    PlayDialog dialog(QStringLiteral("DM-Deck16.unr"), MapInfo(), catalog(), 0);
    dialog.setChoices(set);
    QCOMPARE(dialog.choices(), chosen);
}

void TestPlayDialog::everyControlIsNamedAndReachedByKeyboard()
{
    MapInfo info;
    // A load problem is shown in a label, which is not in the tab order, so exactly seven stops
    // are still expected.
    info.loadProblem = QStringLiteral("needs Botpack");
    PlayDialog dialog(QStringLiteral("DM-Deck16.unr"), info, catalog(), 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QStringList reached;
    for (int i = 0; i < 7; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Controls without an accessible name are expected to be buttons, which are identified by
        // their text instead.
        reached << (focus->accessibleName().isEmpty() ? qobject_cast<QPushButton *>(focus)->text() : focus->accessibleName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(reached, (QStringList{"Game type", "Difficulty", "Bots", "Mutators", "Listen server", "Play", "Cancel"}));
    // The check boxes of the mutators toggle with the space bar.
    auto *mutators = control<QListWidget>(&dialog, QStringLiteral("Mutators"));
    mutators->setFocus();
    // Row 1 is Rocket Arena because of the shown-name order. Space checks it, and choices()
    // reports its class name.
    mutators->setCurrentRow(1);
    QTest::keyClick(mutators, Qt::Key_Space);
    QCOMPARE(dialog.choices().mutators, QStringList{"Arena.Rockets"});
    auto *problem = dialog.findChild<QLabel *>(QStringLiteral("playWillNotLoad"));
    QVERIFY(problem);
    QCOMPARE(problem->text(), QStringLiteral("Will not load: needs Botpack"));
}

void TestPlayDialog::mutatorHelpIsShownAsWritten()
{
    PlayDialog dialog(QStringLiteral("DM-Deck16.unr"), MapInfo(), catalog(), 0);
    auto *list = control<QListWidget>(&dialog, QStringLiteral("Mutators"));
    // The help is the text after the first comma of the description. It is escaped and wrapped in
    // a paragraph, so the markup appears literally. Low Gravity's description has no comma, so it
    // gets no tooltip.
    QCOMPARE(list->item(1)->toolTip(), QStringLiteral("<p>Rockets only, &lt;b&gt;no&lt;/b&gt; health</p>"));
    QCOMPARE(list->item(0)->toolTip(), QString());
}

void TestPlayDialog::choicesAreRememberedPerInstallation()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // Two distinct installation folders, because memory is kept per folder.
    const HostPath one("/games/Unreal"), other("/games/Unr\xe9\x61l Gold");
    const MatchOptions chosen{QStringLiteral("UnrealI.DarkMatch"), 2, 7, {QStringLiteral("A.B"), QStringLiteral("C.D")}, true};
    MatchMemory::keep(one, chosen);
    // The bots are the settings file's to keep.
    MatchOptions recalled = chosen;
    // Bots are not kept in memory; they come back from the settings file, so the recalled value
    // has them unset.
    recalled.bots.reset();
    QCOMPARE(MatchMemory::recalled(one), recalled);
    QCOMPARE(MatchMemory::recalled(other), MatchOptions{});
    // Keeping choices for the second folder must leave the first folder's recalled choices
    // unchanged.
    MatchMemory::keep(other, MatchOptions{QString(), 0, 0, {}, false});
    QCOMPARE(MatchMemory::recalled(one), recalled);
    // The memory file is expected under the XDG_CONFIG_HOME set above.
    QVERIFY(QFile::exists(config.path() + QStringLiteral("/Tarnwick/matches.ini")));
}

void TestPlayDialog::listMenuOffersBothStarts()
{
    MatchFixture fixture;
    fixture.select(QStringLiteral("DK-Gloom.unr"));
    QStringList entries;
    whenModalOpens([&](QWidget *open) {
        auto *menu = qobject_cast<QMenu *>(open);
        for (QAction *action : menu->actions())
            entries << action->text();
        // Triggering the first entry, plain Play, starts the map with no options, which the record
        // and the unchanged settings below confirm.
        menu->actions().first()->trigger();
        menu->close();
    }, true);
    const QRect row = fixture.list->visualRect(fixture.list->currentIndex());
    // The signal is emitted directly at the centre of the selected row, as a right click there
    // would emit it.
    emit fixture.list->customContextMenuRequested(row.center());
    QCOMPARE(entries, (QStringList{"Play", "Play with Options\u2026", "Find Map\u2026"}));
    QTRY_COMPARE(recorded(fixture.record()), QList<QByteArray>{"unreal://DK-Gloom.unr"});
    QCOMPARE(contentOf(fixture.ini()), settings);
}

void TestPlayDialog::matchStartsWithTheChoicesAndTheirBots()
{
    MatchFixture fixture;
    fixture.select(QStringLiteral("DM-Deck.unr"));
    fixture.playWithOptions([](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Play DM-Deck.unr"));
        // Index 0 is "As the map says", so index 1 is Dark Match; difficulty index 2 is Hard.
        control<QComboBox>(dialog, QStringLiteral("Game type"))->setCurrentIndex(1); // Dark Match
        control<QComboBox>(dialog, QStringLiteral("Difficulty"))->setCurrentIndex(2);
        control<QSpinBox>(dialog, QStringLiteral("Bots"))->setValue(8);
        control<QListWidget>(dialog, QStringLiteral("Mutators"))->item(1)->setCheckState(Qt::Checked);
        clickPlay(dialog);
    });
    // The game type, difficulty and mutator go into the map URL as ?Key=value options. The 8 bots
    // go nowhere in the URL; instead they replace InitialBots in the settings, and every other
    // byte of the file stays as it was.
    QTRY_COMPARE(recorded(fixture.record()),
                 QList<QByteArray>{"unreal://DM-Deck.unr?Game=UnrealI.DarkMatch?Difficulty=2?Mutator=Arena.Rockets"});
    QByteArray expected = settings;
    expected.replace("InitialBots=2", "InitialBots=8");
    QCOMPARE(contentOf(fixture.ini()), expected);

    // Opened again, it offers the same choices; Cancel starts nothing.
    QFile::remove(fixture.record());
    fixture.playWithOptions([](QDialog *dialog) {
        // The game type is recalled from memory, and the bots value 8 is read back from the
        // settings file.
        QCOMPARE(control<QComboBox>(dialog, QStringLiteral("Game type"))->currentText(), QStringLiteral("Dark Match"));
        QCOMPARE(control<QSpinBox>(dialog, QStringLiteral("Bots"))->value(), 8);
        dialog->reject();
    });
    // A launch would finish after the dialog closes, so the test waits briefly before checking
    // that no record appeared.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(fixture.record()));
}

void TestPlayDialog::settingsThatCannotTakeTheBotsStartNothing()
{
    MatchFixture fixture;
    // Read-only settings cannot take the bot count. Play must then name the file in a message,
    // start nothing and leave the settings unchanged.
    QVERIFY(::chmod(fixture.ini().toUtf8(), 0444) == 0);
    fixture.select(QStringLiteral("DM-Deck.unr"));
    QString told;
    fixture.playWithOptions([&](QDialog *dialog) {
        control<QSpinBox>(dialog, QStringLiteral("Bots"))->setValue(4);
        // This handler is registered inside the dialog's action, so it catches the message box
        // that Play opens and accepts it.
        whenModalOpens([&](QWidget *box) {
            told = qobject_cast<QMessageBox *>(box)->text();
            qobject_cast<QMessageBox *>(box)->accept();
        });
        clickPlay(dialog);
    });
    QTRY_VERIFY(!told.isEmpty());
    QVERIFY2(told.contains(u"read-only"), qPrintable(told));
    QVERIFY(told.contains(u"Unreal.ini"));
    QTest::qWait(100);
    QVERIFY(!QFile::exists(fixture.record()));
    QCOMPARE(contentOf(fixture.ini()), settings);
}

void TestPlayDialog::botsOnlyWhereTheGameTypeReadsThem_data()
{
    QTest::addColumn<QString>("mapGameType");
    QTest::addColumn<QString>("chosen"); // shown name; empty: as the map says
    QTest::addColumn<QString>("why");    // empty: the bots are set here

    // DeathMatch reads the bots set here. Cloak starts its own bots, and the coop type has none.
    // "As the map says" follows the map's type, and a type the dialog does not know keeps the bots
    // enabled.
    QTest::newRow("a death match") << "" << "DeathMatch" << "";
    QTest::newRow("the mission pack's own bots") << "" << "Cloak" << "This game type starts its own bots.";
    QTest::newRow("a co-operative game") << "" << "Coop Game" << "This game type has no bots.";
    QTest::newRow("as the map says: a death match") << "UnrealShare.DeathMatchGame" << "" << "";
    QTest::newRow("as the map says: the mission pack's") << "UPak.UPakGame" << "" << "This game type starts its own bots.";
    QTest::newRow("as the map says: a type not known") << "Botpack.CTFGame" << "" << "";
}

void TestPlayDialog::botsOnlyWhereTheGameTypeReadsThem()
{
    QFETCH(QString, mapGameType);
    QFETCH(QString, chosen);
    QFETCH(QString, why);
    GameCatalog types;
    // Unlike gameTexts, this text uses bare LF line endings and unquoted GameName values.
    types.addTextFile("[Public]\nObject=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=UnrealShare.CoopGame,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "Object=(Name=UPak.CloakGame,Class=Class,MetaClass=Engine.GameInfo)\n"
                      "[DeathMatchGame]\nGameName=DeathMatch\n[CoopGame]\nGameName=Coop Game\n[CloakGame]\nGameName=Cloak\n");
    MapInfo info;
    info.defaultGameType = mapGameType;
    PlayDialog dialog(QStringLiteral("DM-Deck16.unr"), info, types, 8);
    auto *gameType = control<QComboBox>(&dialog, QStringLiteral("Game type"));
    // An empty chosen value leaves "As the map says" selected, so the map's type decides.
    if (!chosen.isEmpty())
        gameType->setCurrentIndex(gameType->findText(chosen));
    auto *bots = control<QSpinBox>(&dialog, QStringLiteral("Bots"));
    auto *line = dialog.findChild<QLabel *>(QStringLiteral("playBotsWhy"));
    QVERIFY(line);
    // The reason appears both in the label and as the spin box's accessible description. While the
    // bots are disabled, choices() reports them unset so the settings are not touched; otherwise
    // it reports the 8 the dialog was given.
    QCOMPARE(bots->isEnabled(), why.isEmpty());
    QCOMPARE(line->text(), why);
    QCOMPARE(bots->accessibleDescription(), why);
    QCOMPARE(dialog.choices().bots, why.isEmpty() ? std::optional<int>(8) : std::nullopt);
}

// The dialog opens at the settings' bots, and "Play" with nothing changed writes nothing.
void TestPlayDialog::untouchedDialogLeavesTheSettingsAsTheyWere()
{
    MatchFixture fixture;
    fixture.select(QStringLiteral("DM-Deck.unr"));
    fixture.playWithOptions([](QDialog *dialog) {
        // The 2 comes from InitialBots in the settings. With nothing changed, Play adds only
        // Difficulty=1 (Medium) to the URL and leaves the settings byte for byte as they were.
        QCOMPARE(control<QSpinBox>(dialog, QStringLiteral("Bots"))->value(), 2);
        clickPlay(dialog);
    });
    QTRY_COMPARE(recorded(fixture.record()), QList<QByteArray>{"unreal://DM-Deck.unr?Difficulty=1"});
    QCOMPARE(contentOf(fixture.ini()), settings);
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot in order.
QTEST_MAIN(TestPlayDialog)
#include "tst_playdialog.moc"
