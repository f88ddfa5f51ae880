/*
 * Tests for MapSearch::DirLoop, which walks folders recursively, adds every matching map path in
 * lower case to a list box and updates two captions, and for NameList, the growable list it uses.
 * Most tests run against the FakeTree of a FakePlatform. That tree counts the listing requests for
 * each folder, so the tests check both what is found and how often each folder was asked for. The
 * real* tests run the same search through FileSystem over a temporary directory mapped to drive C
 * by DriveTable. The search goes depth first, with a folder's own maps before its subfolders. It
 * passes over dotted names, unreadable folders, missing drives and link targets it has already
 * seen.
 */
#include "fakeplatform.h"
#include "platform/files/filesystem.h"
#include "core/mapsearch.h"
#include "core/namelist.h"
#include "testtree.h"

#include <QProcess>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A caption that keeps every text it was given.
class RecordingCaption : public Caption
{
public:
    QStringList texts;
    void setText(const QString &text) override { texts.append(text); }
    // value(-1) returns an empty string when no text has been set yet.
    QString text() const override { return texts.value(texts.size() - 1); }
};

// Bundles a platform with the list box and the two captions a MapSearch writes to. When a
// FolderSource is passed, as the real* tests do, the search reads real folders through it.
struct Search
{
    explicit Search(FolderSource *folders = nullptr) : platform(folders) {}

    // A fresh MapSearch is made on every call, but List1 is a member, so its items carry over from
    // one run to the next.
    QStringList run(QString root)
    {
        MapSearch search(platform, List1, Label1, Label2);
        // DirLoop takes the root by reference and may change it, and "*.unr" is the pattern that
        // selects maps.
        search.DirLoop(root, QStringLiteral("*.unr"));
        return List1.items;
    }

    FakePlatform platform;
    FakeListBox List1;
    RecordingCaption Label1, Label2;
};

} // namespace

class TestMapSearch : public QObject
{
    Q_OBJECT
private slots:
    void nameListGrowth_data();
    void nameListGrowth();
    void callersPathGainsSeparator_data();
    void callersPathGainsSeparator();
    void findsMapsInOrder_data();
    void findsMapsInOrder();
    void dotEntriesAreNotSearched();
    void labelsFollowTheSearch();
    void emptyFolderWritesNoLabel();
    void platformHearsOfTheWholeSearchOnce();
    void deepFolderAskedForItsIdentityAndThreeListings();
    void unreadableFolderIsPassedOver();
    void missingOrNotReadyDriveFindsNothing();
    void linksNeverLoopNorRepeat();
    void realTree();
    void realTreeWithLinks();
    void realDriveNotReadyOrUnreadable();
    void realTreeWithHostileNames();
};

void TestMapSearch::nameListGrowth_data()
{
    // NameList grows in steps of ten: highestIndex is the next multiple of ten above the count. So
    // 0 and 9 give 10, 10 and 19 give 20, and 105 gives 110.
    QTest::addColumn<int>("names");
    QTest::addColumn<int>("highestIndex");

    QTest::newRow("empty") << 0 << 10;
    QTest::newRow("nine") << 9 << 10;
    QTest::newRow("ten") << 10 << 20;
    QTest::newRow("nineteen") << 19 << 20;
    QTest::newRow("twenty") << 20 << 30;
    QTest::newRow("hundred and five") << 105 << 110;
}

void TestMapSearch::nameListGrowth()
{
    QFETCH(int, names);
    QFETCH(int, highestIndex);
    NameList list;
    // Entries are numbered from 1.
    for (int i = 1; i <= names; ++i)
        list.add(QString::number(i));
    QCOMPARE(list.count(), names);
    QCOMPARE(list.highestIndex(), highestIndex);
    for (int i = 1; i <= names; ++i)
        QCOMPARE(list.at(i), QString::number(i));
    QVERIFY(list.at(names + 1).isEmpty()); // the slot past the end can always be read
    // Index 0 is never used and reads as empty.
    QVERIFY(list.at(0).isEmpty());
}

void TestMapSearch::callersPathGainsSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("after");

    // DirLoop adds a trailing backslash to the caller's string unless one is already there, and it
    // does so even for a folder that does not exist.
    QTest::newRow("root unchanged") << "C:\\" << "C:\\";
    QTest::newRow("folder gains separator") << "C:\\Maps" << "C:\\Maps\\";
    QTest::newRow("missing folder too") << "C:\\Nowhere" << "C:\\Nowhere\\";
}

void TestMapSearch::callersPathGainsSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, after);
    Search search;
    search.platform.tree.addFile(QStringLiteral("C:\\Maps\\a.unr"));
    MapSearch mapSearch(search.platform, search.List1, search.Label1, search.Label2);
    mapSearch.DirLoop(path, QStringLiteral("*.unr"));
    // The check is on the caller's variable, which shows the parameter was changed in place.
    QCOMPARE(path, after);
}

void TestMapSearch::findsMapsInOrder_data()
{
    // neverListed names the folders the search must never ask the tree to list.
    QTest::addColumn<QStringList>("files"); // made in this order, folders along the way
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("neverListed");

    // The root's own maps, A.UNR and b.unr, come before Maps\c.unr, every result is in lower case,
    // and notes.txt is skipped.
    QTest::newRow("a folder's own maps before its subfolders")
        << QStringList{"C:\\Maps\\c.unr", "C:\\A.UNR", "C:\\b.unr", "C:\\notes.txt"} << "C:\\"
        << QStringList{"c:\\a.unr", "c:\\b.unr", "c:\\maps\\c.unr"} << QStringList();
    // Zeta was created before Alpha, so it is searched first. Inside Zeta, its own z.unr comes
    // before Deep, and Deep before After.
    QTest::newRow("depth first, subfolders in listing order")
        << QStringList{"D:\\Zeta\\z.unr", "D:\\Zeta\\Deep\\Deeper\\d.unr", "D:\\Alpha\\a.unr",
                       "D:\\Zeta\\After\\f.unr"}
        << "D:\\"
        << QStringList{"d:\\zeta\\z.unr", "d:\\zeta\\deep\\deeper\\d.unr", "d:\\zeta\\after\\f.unr",
                       "d:\\alpha\\a.unr"}
        << QStringList();
    // A name containing a dot is not taken for a folder, so old.maps and everything below it are
    // never listed.
    QTest::newRow("folders with a dot are not searched")
        << QStringList{"C:\\old.maps\\hidden.unr", "C:\\old.maps\\Below\\deep.unr", "C:\\Maps\\found.unr"}
        << "C:\\" << QStringList{"c:\\maps\\found.unr"} << QStringList{"C:\\old.maps"};
    // Lower-casing also applies to letters outside ASCII.
    QTest::newRow("letters beyond ASCII in lower case too")
        << QStringList{QString::fromUtf8("C:\\ÜBER\\ÉTÉ-Ω.UNR"), QString::fromUtf8("C:\\Ärger\\DM-Straße.unr")} << "C:\\"
        << QStringList{QString::fromUtf8("c:\\über\\été-ω.unr"), QString::fromUtf8("c:\\ärger\\dm-straße.unr")}
        << QStringList();
    // README is a file without an extension, and the search must not try to list it as a folder.
    QTest::newRow("a file without extension is no folder")
        << QStringList{"C:\\README", "C:\\System\\s.unr"} << "C:\\" << QStringList{"c:\\system\\s.unr"}
        << QStringList{"C:\\README"};

    // The tenth plain name grows the list; once all ten are matched the cursor stands on the
    // empty slot past them, and every later name is a subfolder.
    QStringList pack;
    QStringList plain;
    for (int i = 1; i <= 9; ++i)
        pack.append(QStringLiteral("C:\\Pack\\plain%1").arg(i));
    pack << "C:\\Pack\\SubA\\a.unr" << "C:\\Pack\\plain10" << "C:\\Pack\\SubB\\b.unr";
    for (int i = 1; i <= 10; ++i)
        plain.append(QStringLiteral("C:\\Pack\\plain%1").arg(i));
    // The subfolder SubB comes after the tenth plain name, which made the list grow; it must still
    // be searched, and none of the ten plain names may be listed.
    QTest::newRow("ten plain files") << pack << "C:\\Pack"
                                     << QStringList{"c:\\pack\\suba\\a.unr", "c:\\pack\\subb\\b.unr"} << plain;
}

void TestMapSearch::findsMapsInOrder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, root);
    QFETCH(QStringList, found);
    QFETCH(QStringList, neverListed);
    Search search;
    for (const QString &file : files)
        search.platform.tree.addFile(file);
    QCOMPARE(search.run(root), found);
    // listings counts every request the tree received for that folder.
    for (const QString &folder : neverListed)
        QCOMPARE(search.platform.tree.listings(folder), 0);
}

void TestMapSearch::dotEntriesAreNotSearched()
{
    Search search;
    FakeTree &tree = search.platform.tree;
    tree.addFile(QStringLiteral("C:\\A\\a.unr"));
    tree.addFile(QStringLiteral("C:\\A\\B\\b.unr"));
    QCOMPARE(search.run(QStringLiteral("C:\\A")), (QStringList{"c:\\a\\a.unr", "c:\\a\\b\\b.unr"}));
    // Each folder: its identity and three listings, nothing for "." or "..".
    QCOMPARE(tree.listings(QStringLiteral("C:\\A")), 4);
    QCOMPARE(tree.listings(QStringLiteral("C:\\A\\B")), 4);
    // A search that starts at C:\A never touches its parent.
    QCOMPARE(tree.listings(QStringLiteral("C:\\")), 0);
}

void TestMapSearch::labelsFollowTheSearch()
{
    Search search;
    FakeTree &tree = search.platform.tree;
    tree.addFile(QStringLiteral("C:\\x.unr"));
    tree.addFile(QStringLiteral("C:\\Games\\Maps\\y.unr"));
    tree.addFile(QStringLiteral("C:\\Games\\Maps\\z.unr"));
    tree.addFolder(QStringLiteral("C:\\Games\\Empty"));
    search.run(QStringLiteral("C:\\"));
    // Label1 counts up once for each map found. Label2 shows lower-cased folder paths ending in a
    // backslash. The platform is pumped as many times as Label2 changes.
    QCOMPARE(search.Label1.texts, (QStringList{"Files Found: 1", "Files Found: 2", "Files Found: 3"}));
    QCOMPARE(search.Label2.texts, (QStringList{"c:\\games\\", "c:\\games\\", "c:\\"}));
    QCOMPARE(search.platform.log.count(QStringLiteral("pump")), 3);
}

// Between the two the platform may keep folders open; a search that never ended would hold them.
void TestMapSearch::platformHearsOfTheWholeSearchOnce()
{
    Search search;
    search.platform.tree.addFile(QStringLiteral("C:\\Games\\Maps\\y.unr"));
    search.platform.tree.addFolder(QStringLiteral("C:\\Games\\Empty"));
    int pumpsWithin = 0;
    search.platform.onPump = [&] {
        // Counts the pumps that happen while a search has begun and not yet ended.
        pumpsWithin += search.platform.searchesBegun == 1 && search.platform.searchesEnded == 0;
    };
    search.run(QStringLiteral("C:\\"));
    QCOMPARE(search.platform.searchesBegun, 1);
    QCOMPARE(search.platform.searchesEnded, 1);
    // Subfolders are searched with the pattern "*.", which matches names without a dot.
    QCOMPARE(search.platform.searchedSubfolders, QStringLiteral("*.")); // the rule the platform's read-ahead follows
    // Every pump falls inside the begin and end pair; none comes before or after it.
    QCOMPARE(pumpsWithin, int(search.platform.log.count(QStringLiteral("pump"))));
    QVERIFY(pumpsWithin > 0);

    // A drive that is not ready still gets its begin and its end.
    search.platform.tree.setNotReady(u'D');
    search.run(QStringLiteral("D:\\"));
    QCOMPARE(search.platform.searchesBegun, 2);
    QCOMPARE(search.platform.searchesEnded, 2);
}

void TestMapSearch::emptyFolderWritesNoLabel()
{
    Search search;
    search.platform.tree.addFolder(QStringLiteral("C:\\Empty"));
    search.platform.tree.addFile(QStringLiteral("C:\\Empty\\readme.txt"));
    QCOMPARE(search.run(QStringLiteral("C:\\Empty")), QStringList());
    QVERIFY(search.Label1.texts.isEmpty());
    QVERIFY(search.Label2.texts.isEmpty());
    // A folder with no maps writes no label and triggers no pump at all.
    QVERIFY(search.platform.log.isEmpty());
}

void TestMapSearch::deepFolderAskedForItsIdentityAndThreeListings()
{
    // Four requests of the folder: its identity, then the maps, the plain names and all names
    // without extension.
    Search search;
    search.platform.tree.addFile(QStringLiteral("C:\\One\\Two\\m.unr"));
    search.run(QStringLiteral("C:\\"));
    // One request for the folder's identity plus three listings.
    QCOMPARE(search.platform.tree.listings(QStringLiteral("C:\\One\\Two")), 1 + 3);
}

void TestMapSearch::unreadableFolderIsPassedOver()
{
    Search search;
    FakeTree &tree = search.platform.tree;
    tree.addFile(QStringLiteral("C:\\Locked\\secret.unr"));
    tree.addFile(QStringLiteral("C:\\Open\\free.unr"));
    tree.makeUnreadable(QStringLiteral("C:\\Locked"));
    // Passed over on purpose, and logged when asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.search.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("passed over: .*Permission denied")));
    QCOMPARE(search.run(QStringLiteral("C:\\")), QStringList{"c:\\open\\free.unr"});
    // The filter rules are reset so the other tests do not log.
    QLoggingCategory::setFilterRules(QString());
    // The search went on after the locked folder and ended back at the root.
    QCOMPARE(search.Label2.texts.last(), QStringLiteral("c:\\"));
}

void TestMapSearch::missingOrNotReadyDriveFindsNothing()
{
    Search search;
    // D has no entries in the tree, and E is marked not ready; both return nothing without
    // failing.
    search.platform.tree.setNotReady(u'E');
    QCOMPARE(search.run(QStringLiteral("D:\\")), QStringList());
    QCOMPARE(search.run(QStringLiteral("E:\\")), QStringList());
}

void TestMapSearch::linksNeverLoopNorRepeat()
{
    Search search;
    FakeTree &tree = search.platform.tree;
    tree.addFile(QStringLiteral("C:\\Games\\Maps\\m.unr"));
    // Back points to an ancestor, which would form a loop, and both shortcuts point to the same
    // folder; the map must still be found exactly once.
    tree.addFolderLink(QStringLiteral("C:\\Games\\Maps\\Back"), QStringLiteral("C:\\Games"));
    tree.addFolderLink(QStringLiteral("C:\\Shortcut1"), QStringLiteral("C:\\Games\\Maps"));
    tree.addFolderLink(QStringLiteral("C:\\Shortcut2"), QStringLiteral("C:\\Games\\Maps"));
    QCOMPARE(search.run(QStringLiteral("C:\\")), QStringList{"c:\\games\\maps\\m.unr"});
}

void TestMapSearch::realTree()
{
    TestTree disk;
    disk.file("top.unr");
    disk.file("README");
    disk.file("Games/Maps/DM-One.UNR");
    disk.file("Games/Maps/Deep/Deeper/dk-two.unr");
    disk.file("Games/old.maps/skipped.unr");
    disk.file("Games/Maps/plain");
    disk.file("Games/Maps/notes.txt");
    // Twelve plain files, more than ten, make the real listing grow the NameList as well.
    for (int i = 1; i <= 12; ++i)
        disk.file(QStringLiteral("Many/file%1").arg(i));
    disk.file("Many/Inner/inner.unr");
    DriveTable drives;
    drives.setDrive(u'C', disk.path());
    FileSystem fileSystem(drives);
    Search search(&fileSystem);
    const QStringList found = search.run(QStringLiteral("C:\\"));

    // Real listings come in the file system's own order, so the contents are compared as a set,
    // and only the orders the search guarantees are checked.
    QCOMPARE(QSet<QString>(found.begin(), found.end()),
             (QSet<QString>{"c:\\top.unr", "c:\\games\\maps\\dm-one.unr", "c:\\games\\maps\\deep\\deeper\\dk-two.unr",
                            "c:\\many\\inner\\inner.unr"}));
    QCOMPARE(found.first(), QStringLiteral("c:\\top.unr"));
    QVERIFY(found.indexOf("c:\\games\\maps\\dm-one.unr") < found.indexOf("c:\\games\\maps\\deep\\deeper\\dk-two.unr"));
    QCOMPARE(search.Label2.texts.last(), QStringLiteral("c:\\"));
    QCOMPARE(search.Label1.texts.last(), QStringLiteral("Files Found: 4"));
}

void TestMapSearch::realTreeWithLinks()
{
    TestTree disk;
    disk.file("Games/Maps/m.unr");
    // Back loops to an ancestor, the two shortcuts share a target, Dangling points nowhere, and
    // Deep builds a path of more than 600 characters.
    disk.link("Games/Maps/Back", disk.path("Games"));
    disk.link("Shortcut1", disk.path("Games/Maps"));
    disk.link("Shortcut2", disk.path("Games/Maps"));
    disk.link("Dangling", disk.path("nowhere"));
    disk.folder("Deep/" + QString(200, u'a') + "/" + QString(200, u'b') + "/" + QString(200, u'c'));
    DriveTable drives;
    drives.setDrive(u'C', disk.path());
    FileSystem fileSystem(drives);
    Search search(&fileSystem);
    const QStringList found = search.run(QStringLiteral("C:\\"));
    QCOMPARE(found.size(), 1);
    // D adds nothing, and List1 keeps the earlier result, so the second run returns the same
    // single item.
    QCOMPARE(search.run(QStringLiteral("D:\\")), found); // no drive D: at all
    QVERIFY(found.first().endsWith(QStringLiteral("\\maps\\m.unr")));
}

void TestMapSearch::realDriveNotReadyOrUnreadable()
{
    TestTree disk;
    disk.file("Open/free.unr");
    disk.file("Locked/secret.unr");
    DriveTable drives;
    drives.setDrive(u'C', disk.path());
    // E is mapped to a directory that does not exist.
    drives.setDrive(u'E', disk.path("unplugged"));
    FileSystem fileSystem(drives);
    Search search(&fileSystem);
    QCOMPARE(search.run(QStringLiteral("E:\\")), QStringList());
    // Permissions do not stop the superuser, so the unreadable case cannot be checked in that
    // case.
    if (geteuid() == 0)
        QSKIP("the superuser reads every folder");
    // Write permission alone takes away read and search rights on the folder.
    QFile::setPermissions(disk.path("Locked"), QFileDevice::WriteOwner);
    QCOMPARE(search.run(QStringLiteral("C:\\")), QStringList{"c:\\open\\free.unr"});
    // Full owner rights are given back so the temporary tree can be removed.
    QFile::setPermissions(disk.path("Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Folder names that Windows could not hold, or that are not UTF-8, are searched like any other.
void TestMapSearch::realTreeWithHostileNames()
{
    TestTree disk;
    const QByteArray root = QFile::encodeName(disk.path());
    const QList<QByteArray> folders{"\xff", "\xfe", "caf\xe9", "a\\b", "q\"uote", "c:olon", "p|ipe", "st*r", "wh?",
                                    "<lt>", "new\nline"};
    for (const QByteArray &name : folders) {
        // The folders are made with POSIX mkdir and open on raw bytes, because some of these names
        // do not survive the round trip through a QString.
        QCOMPARE(::mkdir(QByteArray(root + '/' + name).constData(), 0755), 0);
        const int fd = ::open(QByteArray(root + '/' + name + "/m.unr").constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    DriveTable drives;
    drives.setDrive(u'C', disk.path());
    FileSystem fileSystem(drives);
    Search search(&fileSystem);
    const QStringList found = search.run(QStringLiteral("C:\\"));
    // Every folder's map is found, and all the paths differ, so no two names were turned into the
    // same text.
    QCOMPARE(found.size(), folders.size());
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), folders.size());
    // Qt cannot name every one of these to remove them.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), disk.path()}), 0);
}

QTEST_GUILESS_MAIN(TestMapSearch)
#include "tst_mapsearch.moc"
