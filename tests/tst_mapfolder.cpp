/*
 * Tests MapFolder against a FakeForm whose fake platform holds an in-memory tree of Windows paths
 * and logs the dialogs it shows. applyGameType sets the file list's pattern and folder and writes
 * a count into Label3. changeMapFolder asks for a folder through the platform's queued text
 * answers, and moves both lists only when the typed path names an existing, ready folder. In every
 * case Label1 must keep the text the fixture set.
 */
#include "fakeplatform.h"
#include "core/gametypes.h"
#include "core/mapfolder.h"

#include <QTest>

namespace {

// Finds the game type by its option name in gameTypes; an unknown name throws out_of_range, which
// fails the test.
const GameType &gameType(const QString &option)
{
    for (const GameType &type : gameTypes) {
        if (option == QLatin1String(type.option))
            return type;
    }
    throw std::out_of_range("no such option");
}

struct Fixture
{
    Fixture()
    {
        // Six .unr files in mixed case plus two text files. The rows show that patterns ignore
        // case and never take a .txt file, so dm*.unr finds two files and *.unr finds six.
        for (const char *map : {"DM-Deck.unr", "dm-tundra.UNR", "DK-Gloom.unr", "Real-Tide.unr", "REALM.unr",
                                "Entry.unr", "notes.txt", "dm-notes.txt"})
            form.platform.tree.addFile(QStringLiteral("C:\\Unreal\\Maps\\") + QLatin1String(map));
        form.platform.tree.addFile(QStringLiteral("C:\\Other\\DM-Far.unr"));
        form.platform.tree.addFolder(QStringLiteral("C:\\Empty"));
        form.Dir1.setPath(QStringLiteral("C:\\Unreal\\Maps"));
        // Preset count text, which changeMapFolder leaves as it is.
        form.Label3.setText(QStringLiteral("7 maps in this selection"));
        form.Label1.setText(QStringLiteral("Location of Maps: C:\\Unreal\\Maps"));
    }

    FakeForm form;
    // Declared after form, so form is built before MapFolder takes its platform and window.
    MapFolder mapFolder{form.platform, form.window()};
};

} // namespace

class TestMapFolder : public QObject
{
    Q_OBJECT
private slots:
    void applyGameType_data();
    void applyGameType();
    void gameTypeSurvivesFolderChange();
    void changeMapFolder_data();
    void changeMapFolder();
};

void TestMapFolder::applyGameType_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("countText");

    QTest::newRow("Death Match, capitals too") << "C:\\Unreal\\Maps" << "Option1" << "dm*.unr"
                                               << "2 Death Match levels here.";
    QTest::newRow("Dark Match, one match") << "C:\\Unreal\\Maps" << "Option2" << "dk*.unr" << "1 Dark Match levels here.";
    QTest::newRow("Real CTF") << "C:\\Unreal\\Maps" << "Option3" << "real*.unr" << "2 Real CTF levels here.";
    // All Levels counts every .unr file in the folder, six here, and uses its own wording.
    QTest::newRow("All Levels") << "C:\\Unreal\\Maps" << "Option5" << "*.unr" << "6 levels in this map folder total.";
    QTest::newRow("no match") << "C:\\Other" << "Option2" << "dk*.unr" << "0 Dark Match levels here.";
    QTest::newRow("empty folder") << "C:\\Empty" << "Option5" << "*.unr" << "0 levels in this map folder total.";
}

void TestMapFolder::applyGameType()
{
    QFETCH(QString, folder);
    QFETCH(QString, option);
    QFETCH(QString, pattern);
    QFETCH(QString, countText);
    Fixture fixture;
    // The folder is set before the game type is applied, and the file list follows it.
    fixture.form.Dir1.setPath(folder);
    fixture.mapFolder.applyGameType(gameType(option));
    QCOMPARE(fixture.form.File1.pattern(), pattern);
    QCOMPARE(fixture.form.File1.path(), folder);
    QCOMPARE(fixture.form.Label3.text(), countText);
    QCOMPARE(fixture.form.Label1.text(), QStringLiteral("Location of Maps: C:\\Unreal\\Maps"));
}

void TestMapFolder::gameTypeSurvivesFolderChange()
{
    Fixture fixture;
    fixture.mapFolder.applyGameType(gameType(QStringLiteral("Option1")));
    // The pattern stays and the file list follows the new folder, but Label3 keeps the count of
    // two from the old folder.
    fixture.form.Dir1.setPath(QStringLiteral("C:\\Other"));
    QCOMPARE(fixture.form.File1.pattern(), QStringLiteral("dm*.unr"));
    QCOMPARE(fixture.form.File1.files(), QStringList{"DM-Far.unr"});
    QCOMPARE(fixture.form.Label3.text(), QStringLiteral("2 Death Match levels here."));
}

void TestMapFolder::changeMapFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("reason"); // after "could not be opened"


    // The form is hidden while the question is open and shown again afterwards; a refusal adds a
    // message dialog the same way.
    const QStringList quiet{"hide", "ask:Change Current Map Directory", "show"};
    const QStringList refused = quiet + QStringList{"hide", "message:Change Current Map Directory", "show"};
    QTest::newRow("cancel or empty OK") << "" << "C:\\Unreal\\Maps" << quiet << "";
    QTest::newRow("existing folder") << "C:\\Other" << "C:\\Other" << quiet << "";
    // The typed path keeps its own case, with slashes turned into backslashes and the trailing one
    // dropped.
    QTest::newRow("existing folder, other case and slash") << "c:/other/" << "c:\\other" << quiet << "";
    // Blanks are not trimmed, so they reach the path check and fail it.
    QTest::newRow("blanks are handed over") << "   " << "C:\\Unreal\\Maps" << refused << ": it is not a folder's path";
    QTest::newRow("missing folder") << "C:\\Nowhere" << "C:\\Unreal\\Maps" << refused << ": there is no such folder";
    QTest::newRow("missing drive") << "Q:\\Maps" << "C:\\Unreal\\Maps" << refused << ": there is no such folder";
    QTest::newRow("drive not ready") << "E:\\Maps" << "C:\\Unreal\\Maps" << refused << ": its drive is not ready";
    QTest::newRow("a file") << "C:\\Other\\DM-Far.unr" << "C:\\Unreal\\Maps" << refused << ": there is no such folder";
    QTest::newRow("relative path") << "Maps" << "C:\\Unreal\\Maps" << refused << ": it is not a folder's path";
}

void TestMapFolder::changeMapFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QStringList, log);
    QFETCH(QString, reason);
    Fixture fixture;
    fixture.form.platform.tree.addFolder(QStringLiteral("E:\\Maps"));
    // E:\Maps exists, but its drive is marked not ready, which gives the not-ready reason.
    fixture.form.platform.tree.setNotReady(u'E');
    // A pattern set beforehand must survive the folder change.
    fixture.form.File1.setPattern(QStringLiteral("dm*.unr"));
    // The queued answer is what the question dialog returns; an empty one stands for cancel, or OK
    // with nothing typed.
    fixture.form.platform.textAnswers = {typed};
    fixture.mapFolder.changeMapFolder();

    QCOMPARE(fixture.form.platform.log, log);
    QCOMPARE(fixture.form.Dir1.path(), folder);
    QCOMPARE(fixture.form.File1.path(), folder);
    QCOMPARE(fixture.form.File1.pattern(), QStringLiteral("dm*.unr"));
    QCOMPARE(fixture.form.Label3.text(), QStringLiteral("7 maps in this selection"));
    QCOMPARE(fixture.form.Label1.text(), QStringLiteral("Location of Maps: C:\\Unreal\\Maps"));
    QVERIFY(fixture.form.Form1.visible);
    // More log entries than the three quiet ones mean a message was shown. Its prompt names the
    // typed text and the reason, as in: The folder "C:\Nowhere" could not be opened: there is no
    // such folder.
    if (log.size() > 3)
        QCOMPARE(fixture.form.platform.messages.first().prompt,
                 QStringLiteral("The folder \"%1\" could not be opened%2.").arg(typed, reason));
}

QTEST_GUILESS_MAIN(TestMapFolder)
#include "tst_mapfolder.moc"
