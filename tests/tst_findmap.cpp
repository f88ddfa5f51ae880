// "Find Map" on the real window over a made-up Wine installation whose settings list Maps and
// Maps\UPak: driven by the keyboard alone, as a player without a mouse would.
#include "modalhelper.h"
#include "packagewriter.h"
#include "testtree.h"
#include "platform/files/drivetable.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/folderlistview.h"
#include "platform/qt/qtplatform.h"
#include "ui/findmapmodel.h"
#include "ui/findmapwindow.h"
#include "ui/form1.h"
#include "ui/playdialog.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <sys/stat.h>

namespace {

// The game texts the window reads from System. The [Public] entries name two game classes, and
// each class's own section gives the GameName that the GameType column shows. So
// UnrealShare.DeathMatchGame appears as "DeathMatch" and UnrealI.DarkMatch as "Dark Match".
const QByteArray gameTexts = "[Public]\r\n"
                             "Object=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)\r\n"
                             "Object=(Name=UnrealI.DarkMatch,Class=Class,MetaClass=Engine.GameInfo)\r\n"
                             "[DeathMatchGame]\r\nGameName=\"DeathMatch\"\r\n[DarkMatch]\r\nGameName=\"Dark Match\"\r\n";

// Builds a Wine prefix inside the test tree and opens the real main window over it. The prefix
// holds a game in drive_c/Unreal, four maps in two folders and a start.exe script. Each test
// builds its own fixture.
struct FindFixture
{
    FindFixture()
    {
        // Points the XDG config and data homes into the tree. Whatever the program keeps there
        // between two find() calls stays inside this test's files.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tree.path(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path(QStringLiteral("data"))));
        tree.file(QStringLiteral("drive_c/Unreal/System/Unreal.exe"));
        tree.file(QStringLiteral("drive_c/Unreal/System/UnrealI.int"), gameTexts);
        // Paths[1] and Paths[2] name Maps and Maps\UPak. DM-Cafe.unr exists only in the second
        // folder, yet it is expected in the list beside the three maps in Maps.
        tree.file(QStringLiteral("drive_c/Unreal/System/Unreal.ini"),
                  "[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\nPaths[2]=..\\Maps\\UPak\\*.unr\r\n");
        // Each map is given a title, an author, a player text and, for two of them, a game class.
        // The searches below run against these, e.g. "players:5" against "4-8", "6", "Up to 16"
        // and "2 to 4".
        tree.file(QStringLiteral("drive_c/Unreal/Maps/DM-Rt2b.unr"), levelMap("Return to the Base", "Shrimp", "4-8", "UnrealShare.DeathMatchGame"));
        tree.file(QStringLiteral("drive_c/Unreal/Maps/CTF-Xyz.unr"), levelMap("Xyzzy Fortress", "Cliff", "6"));
        tree.file(QStringLiteral("drive_c/Unreal/Maps/DM-Deck.unr"), levelMap("Deck", "Elliot", "Up to 16", "UnrealI.DarkMatch"));
        // The title is written with a Latin-1 byte, and the window is expected to show it as "Le
        // Café".
        tree.file(QStringLiteral("drive_c/Unreal/Maps/UPak/DM-Cafe.unr"), levelMap("Le Caf\xe9", "Shrimp", "2 to 4"));
        // C: in dosdevices leads to drive_c, so host folders come back as Windows paths such as
        // C:\Unreal\Maps\UPak.
        tree.link(QStringLiteral("dosdevices/c:"), QStringLiteral("../drive_c"));
        tree.file(QStringLiteral("bin/start.exe"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + tree.path(QStringLiteral("launched")).toUtf8() + "\"\n");
        ::chmod(tree.path(QStringLiteral("bin/start.exe")).toUtf8(), 0755);
        Installation game;
        game.gameFolder = HostPath(tree.path(QStringLiteral("drive_c/Unreal")).toUtf8());
        game.mapsFolder = game.gameFolder / "Maps";
        game.prefix = HostPath(tree.path().toUtf8());
        HostEnvironment environment;
        environment.insert("PATH", tree.path(QStringLiteral("bin")).toUtf8());
        platform = std::make_unique<QtPlatform>(*DriveTable::fromWinePrefix(tree.path()), QList<Installation>{game}, environment);
        form = std::make_unique<Form1>(*platform);
        // The window must be shown and active before find() sends Ctrl+F to it.
        form->load();
        form->show();
        form->activateWindow();
    }

    // Opens "Find Map" with Ctrl+F, runs the steps in it once every map is read, and waits for
    // it to close.
    void find(const std::function<void(FindMapWindow *)> &steps)
    {
        // The handler is registered before Ctrl+F is sent, so it catches Find Map as it opens
        // modally. A failed check inside the lambda only returns from the lambda and leaves ran
        // false, so the wait on ran then fails the test.
        bool ran = false;
        whenModalOpens([&](QWidget *open) {
            auto *window = qobject_cast<FindMapWindow *>(open);
            QVERIFY(window);
            // Steps run only once every row reports read, so titles, authors and game types are in
            // place before anything is compared.
            QTRY_VERIFY(allRead(window));
            steps(window);
            ran = true;
        });
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(ran);
        // find() returns only after the window has closed, whether by Escape, reject(), Return or
        // a button.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // An empty model gives false, so the wait in find() keeps going until rows have arrived rather
    // than passing on an empty list.
    static bool allRead(FindMapWindow *window)
    {
        auto *model = static_cast<FindMapModel *>(table(window)->model());
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!model->mapAt(row).read)
                return false;
        }
        return model->rowCount() > 0;
    }
    // All helpers read through this view's model, so they see rows in the order the view shows
    // them, after filtering and sorting.
    static QTableView *table(FindMapWindow *window) { return window->findChild<QTableView *>(); }
    static QString cell(FindMapWindow *window, int row, FindColumn column)
    {
        return table(window)->model()->index(row, int(column)).data().toString();
    }
    static QStringList column(FindMapWindow *window, FindColumn column)
    {
        QStringList texts;
        for (int row = 0; row < table(window)->model()->rowCount(); ++row)
            texts << cell(window, row, column);
        return texts;
    }
    // Gives an empty string when the table has no current index.
    static QString selectedFile(FindMapWindow *window)
    {
        const QModelIndex current = table(window)->currentIndex();
        return current.isValid() ? cell(window, current.row(), FindColumn::File) : QString();
    }
    // Gives an empty list when the file does not exist, meaning nothing has been started; blank
    // lines are dropped.
    QStringList launched() const
    {
        QFile file(tree.path(QStringLiteral("launched")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }

    TestTree tree;
    // Declared before form, so form, which is built on *platform, is destroyed first.
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Form1> form;
};

} // namespace

class TestFindMap : public QObject
{
    Q_OBJECT
private slots:
    void typingFiltersSortingOrdersTheCountTells();
    void spaceMarksAFavouriteForNextTime();
    void randomNeverPicksTheSameMapTwiceInARow();
    void returnPlaysAndTheStartIsRecorded();
    void ctrlReturnOpensPlayWithOptions();
    void showInListSelectsTheMapInItsFolder();
    void theListsMenuOpensIt();
};

void TestFindMap::typingFiltersSortingOrdersTheCountTells()
{
    FindFixture fixture;
    bool mainHidden = false;
    // While Find Map is open the main window is hidden; it is checked to be visible again after
    // the window closes.
    fixture.find([&](FindMapWindow *window) {
        mainHidden = !fixture.form->isVisible();
        QCOMPARE(window->windowTitle(), QStringLiteral("Find Map"));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Find"));
        auto *count = window->findChild<QLabel *>();
        // The count label's accessible name gives the matches out of the total.
        QCOMPARE(count->accessibleName(), QStringLiteral("4 of 4 maps"));
        // Unfiltered, the rows come in file-name order. The two maps given no game class show an
        // empty game type.
        QCOMPARE(FindFixture::column(window, FindColumn::File), (QStringList{"CTF-Xyz.unr", "DM-Cafe.unr", "DM-Deck.unr", "DM-Rt2b.unr"}));
        QCOMPARE(FindFixture::column(window, FindColumn::GameType), (QStringList{"", "", "Dark Match", "DeathMatch"}));

        // Every word must match, and case is ignored. "shrimp" alone would also keep DM-Rt2b;
        // "cafe" narrows the list to DM-Cafe.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SHRIMP cafe"));
        QCOMPARE(FindFixture::column(window, FindColumn::File), QStringList{"DM-Cafe.unr"});
        QCOMPARE(count->accessibleName(), QStringLiteral("1 of 4 maps"));
        window->findChild<QLineEdit *>()->clear();
        // players:5 keeps maps whose player text allows five players: "4-8" and "Up to 16" pass,
        // "6" and "2 to 4" do not.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("players:5"));
        QCOMPARE(FindFixture::column(window, FindColumn::File), (QStringList{"DM-Deck.unr", "DM-Rt2b.unr"}));
        // Row 1 of the two is DM-Rt2b. Its description names the UnrealShare package that its game
        // class needs and that System does not hold.
        const QModelIndex first = FindFixture::table(window)->model()->index(1, 0);
        QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Return to the Base, by Shrimp, 4-8 players, will not load: needs UnrealShare"));

        window->findChild<QLineEdit *>()->clear();
        // Ctrl+3 sorts by title from the find field, and a second Ctrl+3 reverses the order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier); // by title
        QCOMPARE(FindFixture::column(window, FindColumn::Title), (QStringList{"Deck", "Le Caf\u00e9", "Return to the Base", "Xyzzy Fortress"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier); // the other way
        QCOMPARE(FindFixture::column(window, FindColumn::Title), (QStringList{"Xyzzy Fortress", "Return to the Base", "Le Caf\u00e9", "Deck"}));
        // Escape closes without starting anything, as the empty launched() check after find()
        // confirms.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(mainHidden);
    QTRY_VERIFY(fixture.form->isVisible());
    QCOMPARE(fixture.launched(), QStringList());
    // The sort is kept for the next opening.
    fixture.find([](FindMapWindow *window) {
        QCOMPARE(FindFixture::column(window, FindColumn::Title).first(), QStringLiteral("Xyzzy Fortress"));
        window->reject();
    });
}

void TestFindMap::spaceMarksAFavouriteForNextTime()
{
    FindFixture fixture;
    fixture.find([](FindMapWindow *window) {
        // "deck" leaves one row. Tab moves from the find field into the table, and Space marks the
        // current row there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("deck"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FindFixture::table(window));
        QTest::keyClick(FindFixture::table(window), Qt::Key_Space);
        // The Favourite column shows a star, and the row's first cell gives screen readers the
        // word.
        QCOMPARE(FindFixture::cell(window, 0, FindColumn::Favourite), QStringLiteral("\u2605"));
        QCOMPARE(FindFixture::table(window)->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("favourite"));
        window->reject();
    });
    fixture.find([](FindMapWindow *window) {
        // The mark survives closing: fav:yes on the next opening keeps just DM-Deck.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fav:yes"));
        QCOMPARE(FindFixture::column(window, FindColumn::File), QStringList{"DM-Deck.unr"});
        window->reject();
    });
}

void TestFindMap::randomNeverPicksTheSameMapTwiceInARow()
{
    FindFixture fixture;
    fixture.find([](FindMapWindow *window) {
        // A fixed seed makes the thirty picks the same on every run.
        window->setRandomGenerator(QRandomGenerator(3));
        // "dm" keeps the three DM- maps, and each Ctrl+R selects one of them. Each pick must
        // differ from the one before it, and all three must turn up.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dm"));
        QSet<QString> picked;
        QString last;
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
            const QString now = FindFixture::selectedFile(window);
            QVERIFY(now.startsWith(QStringLiteral("DM-")));
            QVERIFY(now != last);
            picked.insert(now);
            last = now;
        }
        QCOMPARE(picked.size(), 3);
        window->reject();
    });
}

void TestFindMap::returnPlaysAndTheStartIsRecorded()
{
    FindFixture fixture;
    fixture.find([](FindMapWindow *) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyzzy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTRY_COMPARE(fixture.launched(), QStringList{"unreal://CTF-Xyz.unr"});
    fixture.find([](FindMapWindow *window) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyzzy"));
        // On the next opening, the started map's row carries a last-played entry.
        QVERIFY(!FindFixture::cell(window, 0, FindColumn::LastPlayed).isEmpty());
        QVERIFY(FindFixture::cell(window, 1, FindColumn::LastPlayed).isEmpty());
        window->reject();
    });
}

void TestFindMap::ctrlReturnOpensPlayWithOptions()
{
    FindFixture fixture;
    QString dialogTitle;
    fixture.find([&](FindMapWindow *) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cafe"));
        // This handler is registered inside the steps because the play dialog opens on top of Find
        // Map. It rejects the dialog, so nothing is started.
        whenModalOpens([&](QWidget *dialog) {
            dialogTitle = dialog->windowTitle();
            qobject_cast<QDialog *>(dialog)->reject();
        });
        // Ctrl+Return opens the play dialog for the remaining map instead of starting it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    });
    QTRY_COMPARE(dialogTitle, QStringLiteral("Play DM-Cafe.unr"));
    QCOMPARE(fixture.launched(), QStringList());
}

void TestFindMap::showInListSelectsTheMapInItsFolder()
{
    FindFixture fixture;
    fixture.find([](FindMapWindow *window) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cafe"));
        // The button is found by its text, mnemonic included. Clicking it closes Find Map and
        // points the main window's lists at the map.
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->text() == u"&Show in List")
                button->click();
        }
    });
    auto &folders = fixture.form->controlAs<FolderListView>(QStringLiteral("Dir1"));
    auto &maps = fixture.form->controlAs<FileListView>(QStringLiteral("File1"));
    // The folder comes back as a Windows path through the C: link, and the file list selects the
    // map in it.
    QCOMPARE(folders.path(), QStringLiteral("C:\\Unreal\\Maps\\UPak"));
    QCOMPARE(maps.selectedName(), QStringLiteral("DM-Cafe.unr"));
}

void TestFindMap::theListsMenuOpensIt()
{
    FindFixture fixture;
    auto &maps = fixture.form->controlAs<FileListView>(QStringLiteral("File1"));
    // The file list needs a current row so that visualRect below gives a point on DM-Deck.
    QVERIFY(maps.selectName(QStringLiteral("DM-Deck.unr")));
    QString opened;
    // This handler catches the Find Map window that the menu opens and closes it. The next handler
    // catches the menu itself, makes "Find Map…" its active action and presses Return.
    whenModalOpens([&](QWidget *open) {
        opened = open->windowTitle();
        qobject_cast<QDialog *>(open)->reject();
    });
    whenModalOpens([](QWidget *open) {
        auto *menu = qobject_cast<QMenu *>(open);
        for (QAction *action : menu->actions()) {
            if (action->text() == u"Find Map\u2026")
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    }, true);
    // The context menu signal is emitted directly at the centre of the current row instead of
    // through a right click.
    emit maps.customContextMenuRequested(maps.visualRect(maps.currentIndex()).center());
    QTRY_COMPARE(opened, QStringLiteral("Find Map"));
}

QTEST_MAIN(TestFindMap)
#include "tst_findmap.moc"
