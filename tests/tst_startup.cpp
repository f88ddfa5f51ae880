/*
 * Tests StartUp::locateMaps against FakeForm, whose platform supplies a fake drive tree, queued
 * answers to text prompts and message boxes, and a log of prompts, boxes, window showing, pointer
 * changes, event pumping and ending. The tests trace the order of places tried: the default
 * C:\Unreal\Maps, then an installed game reported by the platform, then a typed drive letter asked
 * for again after each No, and finally a search of drives after a Yes. Each successful run is
 * judged by the paths of Dir1 and File1 and the texts of Label1 to Label3. A run that ends the
 * program surfaces as a ProgramEnded exception.
 */
#include "fakeplatform.h"
#include "core/startup.h"

#include <QTest>

namespace {

// Label2's text after every successful run in these tests.
const QString resolution = QStringLiteral("Current Screen Resolution: 800x600");

// Unreal.exe under System marks the game. readme.txt sits among the maps but is never counted, so
// "maps" alone sets the count shown in Label3.
void installGame(FakeTree &tree, const QString &drive, int maps)
{
    tree.addFile(drive + QStringLiteral(":\\Unreal\\System\\Unreal.exe"));
    tree.addFolder(drive + QStringLiteral(":\\Unreal\\Maps"));
    for (int i = 1; i <= maps; ++i)
        tree.addFile(drive + QStringLiteral(":\\Unreal\\Maps\\DM-Map%1.unr").arg(i));
    tree.addFile(drive + QStringLiteral(":\\Unreal\\Maps\\readme.txt"));
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT
private slots:
    void gameAtDefaultPlace();
    void installedGameElsewhere_data();
    void installedGameElsewhere();
    void typedDrive_data();
    void typedDrive();
    void driveSearch_data();
    void driveSearch();
    void searchShowsListAndHourglass();
    void noMapsAnywhereEndsTheProgram();
    void missingMapFolderOfFoundGame_data();
    void missingMapFolderOfFoundGame();
    void folderChangeKeepsGameTypeAndCount();
    void endingDuringTheSearchEndsAtOnce();
};

void TestStartUp::gameAtDefaultPlace()
{
    FakeForm form;
    installGame(form.platform.tree, QStringLiteral("C"), 3);
    StartUp(form.platform, form.window()).locateMaps();

    QCOMPARE(form.Dir1.path(), QStringLiteral("C:\\Unreal\\Maps"));
    QCOMPARE(form.File1.path(), QStringLiteral("C:\\Unreal\\Maps"));
    QCOMPARE(form.Label1.text(), QStringLiteral("Location of Maps: C:\\Unreal\\Maps"));
    QCOMPARE(form.Label2.text(), resolution);
    QCOMPARE(form.Label3.text(), QStringLiteral("3 maps in this selection"));
    // An empty log proves the default place was taken without any question.
    QVERIFY(form.platform.log.isEmpty()); // no prompt, no box, the window not shown early
}

void TestStartUp::installedGameElsewhere_data()
{
    QTest::addColumn<bool>("atDefaultPlace");
    QTest::addColumn<bool>("mapsThere");
    QTest::addColumn<QString>("expectedFolder");

    const QString heroic = QStringLiteral("Z:\\home\\u\\Games\\Heroic\\Unreal Gold\\Maps");
    QTest::newRow("found by a launcher: opens with no question") << false << true << heroic;
    QTest::newRow("the default place still comes first") << true << true << "C:\\Unreal\\Maps";
    // The launcher's folder is tried only when it actually holds maps; otherwise the drive
    // question comes as though nothing had been found.
    QTest::newRow("its maps gone: the usual questions") << false << false << "";
}

void TestStartUp::installedGameElsewhere()
{
    QFETCH(bool, atDefaultPlace);
    QFETCH(bool, mapsThere);
    QFETCH(QString, expectedFolder);
    FakeForm form;
    const QString heroic = QStringLiteral("Z:\\home\\u\\Games\\Heroic\\Unreal Gold\\Maps");
    if (atDefaultPlace)
        installGame(form.platform.tree, QStringLiteral("C"), 3);
    if (mapsThere) {
        form.platform.tree.addFile(heroic + QStringLiteral("\\DM-One.unr"));
        form.platform.tree.addFile(heroic + QStringLiteral("\\DM-Two.unr"));
    }
    form.platform.installedMaps = heroic;
    // Consumed only if the search is offered. In the third row no text answers are queued, so the
    // run ends with ProgramEnded.
    form.platform.messageAnswers = {Answer::Yes}; // Yes to the offer of a search, should it come
    if (expectedFolder.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, StartUp(form.platform, form.window()).locateMaps());
        QCOMPARE(form.platform.asked.first(), QStringLiteral("Locate Unreal Folder"));
        return;
    }
    StartUp(form.platform, form.window()).locateMaps();
    QCOMPARE(form.Dir1.path(), expectedFolder);
    QCOMPARE(form.File1.path(), expectedFolder);
    QCOMPARE(form.Label1.text(), QStringLiteral("Location of Maps: ") + expectedFolder);
    // 3 when the default place wins; otherwise the launcher folder's 2 maps.
    QCOMPARE(form.Label3.text(), QStringLiteral("%1 maps in this selection").arg(atDefaultPlace ? 3 : 2));
    QVERIFY(form.platform.log.isEmpty()); // no prompt, no box, the window not shown early
}

void TestStartUp::typedDrive_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("questions");

    QTest::newRow("letter as typed, lower case") << QStringList{"d"} << QList<Answer>() << "d:\\Unreal\\Maps" << 0;
    QTest::newRow("letter as typed, upper case") << QStringList{"D"} << QList<Answer>() << "D:\\Unreal\\Maps" << 0;
    // A typed "D:" is not taken as a drive, so the game is not found there; the No asks again, and
    // "d" then succeeds with its case kept in the path.
    QTest::newRow("D: refused, then d") << QStringList{"D:", "d"} << QList<Answer>{Answer::No} << "d:\\Unreal\\Maps" << 1;
    QTest::newRow("cancel and empty answers, No each time")
        << QStringList{"", "", "E", "D"} << QList<Answer>{Answer::No, Answer::No, Answer::No} << "D:\\Unreal\\Maps" << 3;
    // A leading blank spoils the letter just as the colon does.
    QTest::newRow("blank before the letter") << QStringList{" D", "D"} << QList<Answer>{Answer::No} << "D:\\Unreal\\Maps" << 1;
}

void TestStartUp::typedDrive()
{
    QFETCH(QStringList, typed);
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, folder);
    QFETCH(int, questions);
    FakeForm form;
    installGame(form.platform.tree, QStringLiteral("D"), 2);
    // Answers are taken in queue order, one per prompt or box.
    form.platform.textAnswers.assign(typed.begin(), typed.end());
    form.platform.messageAnswers.assign(answers.begin(), answers.end());
    StartUp(form.platform, form.window()).locateMaps();

    // One "Locate Unreal Folder" prompt per typed answer, and no other prompt.
    QCOMPARE(form.platform.asked.size(), typed.size());
    QVERIFY(form.platform.asked.count(QStringLiteral("Locate Unreal Folder")) == typed.size());
    QCOMPARE(form.platform.messages.size(), questions);
    for (const ShownMessage &message : form.platform.messages) {
        QCOMPARE(message.title, QStringLiteral("Unreal Not Found"));
        QCOMPARE(message.style, MessageStyle::YesNo);
    }
    QCOMPARE(form.Dir1.path(), folder);
    QCOMPARE(form.File1.path(), folder);
    QCOMPARE(form.Label3.text(), QStringLiteral("2 maps in this selection"));
    QCOMPARE(form.Label1.text(), QStringLiteral("Location of Maps: ") + folder);
    // The window is never shown along the typed-drive path.
    QVERIFY(!form.platform.log.contains(QStringLiteral("show")));
}

void TestStartUp::driveSearch_data()
{
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("mapFolder");
    QTest::addColumn<int>("count");

    QTest::newRow("maps on C:") << QStringList{"C:\\Games\\Maps\\DM-a.unr", "D:\\x.unr"} << QStringList{"C:\\Unreal\\Maps"}
                                << "C" << "c:\\Unreal\\Maps" << 0;
    QTest::newRow("maps only on E:, game folder there")
        << QStringList{"E:\\Games\\Maps\\DM-a.unr", "E:\\Unreal\\Maps\\DM-b.unr", "E:\\Unreal\\Maps\\DM-c.unr",
                       "F:\\f.unr"}
        << QStringList{"C:\\Windows", "D:\\Data"} << "CDE" << "e:\\Unreal\\Maps" << 2;
    QTest::newRow("maps only on E:, no game folder")
        << QStringList{"E:\\Games\\Maps\\DM-a.unr", "E:\\Games\\Maps\\dk-b.unr"} << QStringList{"C:\\Windows", "D:\\Data"} << "CDE"
        << "e:\\games\\maps" << 2;
    QTest::newRow("maps on C: and D:") << QStringList{"C:\\Unreal\\Maps\\one.unr", "D:\\Unreal\\Maps\\two.unr"}
                                       << QStringList() << "C" << "c:\\Unreal\\Maps" << 1;
    QTest::newRow("missing drive D: passed over") << QStringList{"E:\\Unreal\\Maps\\one.unr"} << QStringList{"C:\\x"}
                                                  << "CE" << "e:\\Unreal\\Maps" << 1;
    QTest::newRow("map at a drive's root") << QStringList{"C:\\DM-Root.unr"} << QStringList{"C:\\Windows"} << "C"
                                           << "c:\\" << 1;
}

void TestStartUp::driveSearch()
{
    QFETCH(QStringList, maps);
    QFETCH(QStringList, folders);
    QFETCH(QString, searched);
    QFETCH(QString, mapFolder);
    QFETCH(int, count);
    FakeForm form;
    FakeTree &tree = form.platform.tree;
    for (const QString &map : maps)
        tree.addFile(map);
    for (const QString &folder : folders)
        tree.addFolder(folder);
    form.platform.messageAnswers = {Answer::Yes};
    StartUp(form.platform, form.window()).locateMaps();

    for (QChar drive : QStringLiteral("CDEF")) {
        // A drive counts as searched when its root was listed at least once; each of C: to F: must
        // match the row's expectation.
        const bool listed = tree.listings(QString(drive) + QStringLiteral(":\\")) > 0;
        QVERIFY2(listed == searched.contains(drive), qPrintable(QStringLiteral("drive ") + drive));
    }
    QCOMPARE(form.Dir1.path(), mapFolder);
    QCOMPARE(form.File1.path(), mapFolder);
    QCOMPARE(form.Label1.text(), QStringLiteral("Location of Maps: ") + mapFolder);
    QCOMPARE(form.Label2.text(), resolution);
    QCOMPARE(form.Label3.text(), QStringLiteral("%1 maps in this selection").arg(count));
    // List1 shows maps as they are found, lower-cased, beginning with the first.
    QCOMPARE(form.List1.items.first(), maps.first().toLower());
}

void TestStartUp::searchShowsListAndHourglass()
{
    FakeForm form;
    // The map lies one level below Maps, so finding it requires descending into Sub.
    form.platform.tree.addFile(QStringLiteral("C:\\Unreal\\Maps\\Sub\\m.unr"));
    form.platform.textAnswers = {QStringLiteral("x")};
    form.platform.messageAnswers = {Answer::Yes};
    StartUp(form.platform, form.window()).locateMaps();

    // Every top value List1 is given, in order.
    QCOMPARE(form.List1.tops, (QList<int>{3240, 10000}));
    const QStringList &log = form.platform.log;
    // The prompt and the box come first; the window is shown, and only then is the pointer set,
    // before any event pumping.
    QCOMPARE(log.mid(0, 4), (QStringList{"ask:Locate Unreal Folder", "message:Unreal Not Found", "show", "pointer:11"}));
    QVERIFY(log.indexOf("pump") > log.indexOf("pointer:11"));
    QCOMPARE(log.last(), QStringLiteral("pointer:0"));
    // The pointer ends back at its default, both in the log and in the platform state.
    QCOMPARE(form.platform.pointer, Pointer::Default);
}

void TestStartUp::noMapsAnywhereEndsTheProgram()
{
    FakeForm form;
    form.platform.tree.addFile(QStringLiteral("C:\\Windows\\notes.txt"));
    form.platform.tree.addFolder(QStringLiteral("D:\\"));
    // C: holds no map, D: is an empty root, and E: is not ready; the search must pass over all
    // three and find nothing.
    form.platform.tree.setNotReady(u'E');
    form.platform.messageAnswers = {Answer::Yes};
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, StartUp(form.platform, form.window()).locateMaps());

    const ShownMessage &last = form.platform.messages.last();
    QCOMPARE(last.prompt, QStringLiteral("Maybe you should install Unreal, no maps found!"));
    QCOMPARE(last.title, QStringLiteral("DUH!!!!"));
    QCOMPARE(last.style, MessageStyle::Ok);
    // The pointer is restored before the final box, and the program ends after it.
    QCOMPARE(form.platform.log.mid(form.platform.log.size() - 3),
             (QStringList{"pointer:0", "message:DUH!!!!", "end"}));
    QVERIFY(form.Form1.visible); // the message comes over the shown window
    QCOMPARE(form.List1.top, 10000);
}

void TestStartUp::missingMapFolderOfFoundGame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("named");

    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("problem");

    // The game is found through Unreal.exe while its Maps folder is missing, so the game folder is
    // shown instead; its Loose.unr makes the count 1.
    QTest::newRow("default place") << "" << "C:\\Unreal" << "C:\\Unreal\\Maps" << false << "does not exist";
    QTest::newRow("typed drive") << "d" << "d:\\Unreal" << "d:\\Unreal\\Maps" << false << "does not exist";
    // The map inside the unreadable folder is neither shown nor counted.
    QTest::newRow("unreadable") << "" << "C:\\Unreal" << "C:\\Unreal\\Maps" << true << "cannot be read";
}

void TestStartUp::missingMapFolderOfFoundGame()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, named);
    QFETCH(bool, unreadable);
    QFETCH(QString, problem);
    FakeForm form;
    // An empty answer means the game sits at the default place, where no prompt is asked.
    const QString drive = typed.isEmpty() ? QStringLiteral("C") : typed;
    form.platform.tree.addFile(drive + QStringLiteral(":\\Unreal\\System\\Unreal.exe"));
    form.platform.tree.addFile(drive + QStringLiteral(":\\Unreal\\Loose.unr"));
    if (unreadable) {
        form.platform.tree.addFile(named + QStringLiteral("\\Hidden.unr"));
        form.platform.tree.makeUnreadable(named);
    }
    form.platform.textAnswers = {typed};
    StartUp(form.platform, form.window()).locateMaps();

    QCOMPARE(form.platform.messages.size(), 1);
    QCOMPARE(form.platform.messages.first().prompt,
             QStringLiteral("The map folder %1 %2.\rShowing %3 instead.").arg(named, problem, shown));
    QCOMPARE(form.Dir1.path(), shown);
    QCOMPARE(form.File1.path(), shown);
    QCOMPARE(form.Label1.text(), QStringLiteral("Location of Maps: ") + shown);
    QCOMPARE(form.Label3.text(), QStringLiteral("1 maps in this selection"));
}

void TestStartUp::folderChangeKeepsGameTypeAndCount()
{
    FakeForm form;
    installGame(form.platform.tree, QStringLiteral("C"), 3);
    form.platform.tree.addFile(QStringLiteral("C:\\Other\\dm-x.unr"));
    StartUp(form.platform, form.window()).locateMaps();
    // The pattern is changed only after the start.
    form.File1.setPattern(QStringLiteral("dk*.unr"));

    form.Dir1.setPath(QStringLiteral("C:\\Other"));
    QCOMPARE(form.File1.path(), QStringLiteral("C:\\Other"));
    QCOMPARE(form.File1.pattern(), QStringLiteral("dk*.unr"));
    QCOMPARE(form.Label3.text(), QStringLiteral("3 maps in this selection"));
    // A folder change moves File1 and keeps its pattern, but Label3 and Label1 still show what the
    // start found.
    QCOMPARE(form.Label1.text(), QStringLiteral("Location of Maps: C:\\Unreal\\Maps"));
}

void TestStartUp::endingDuringTheSearchEndsAtOnce()
{
    FakeForm form;
    for (int i = 0; i < 5; ++i)
        form.platform.tree.addFile(QStringLiteral("C:\\F%1\\m.unr").arg(i));
    form.platform.messageAnswers = {Answer::Yes};
    // Ends the program at the first event pump, in the middle of the search.
    form.platform.onPump = [&form] { form.platform.endProgram(); };
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, StartUp(form.platform, form.window()).locateMaps());
    // The search stops at once: only one of the five maps was listed, and ending was the last
    // thing logged.
    QCOMPARE(form.List1.count(), 1);
    QCOMPARE(form.platform.log.last(), QStringLiteral("end"));
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
