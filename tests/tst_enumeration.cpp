/*
 * Tests DirectoryEnumerator, the firstEntry/nextEntry search over FileSystem, against a temporary
 * TestTree mounted as C:, with D: pointing at a folder that does not exist. The global data runs
 * every test twice, and init calls walkBegins in the walking run so that folders may stay open
 * until walkEnds. Helpers gather a search's names with all() and count the descriptors open into
 * the tree with openFolders(), which is how the tests check that nothing leaks. Later tests swap
 * in hooks FileSystem offers: a replacement for the call that reads folder entries, and a fake
 * clock tick. Other tests lower the descriptor limit or use it up.
 */
#include "platform/files/directoryenumerator.h"
#include "platform/files/filesystem.h"
#include "platform/platformerror.h"
#include "testtree.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <unistd.h>
#include <fcntl.h>
#include <sys/resource.h>

// Lets Enumeration::Attributes be a column type read by QFETCH.
Q_DECLARE_METATYPE(Enumeration::Attributes)
#include <memory>

// The directory enumeration on real folders: drive C: is a temporary folder. Every test runs
// twice: with each folder opened by its path, and during a walk, where folders are opened from
// the folders above them that are kept open.
class TestEnumeration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void lists_data();
    void lists();
    void bothSetsReturnTheSamePlainFiles();
    void commonEntriesComeInTheSameOrder();
    void nextEntryAfterTheEndStaysEmpty();
    void firstEntryEndsTheEnumerationInProgress();
    void errors_data();
    void errors();
    void folderLinkToAncestorIsListedAsFolder();
    void folderKeyIsTheSameThroughALink();
    void seesAFileAddedSinceTheLastListing();
    void noFolderStaysOpen();
    void unreadableFolderIsAnError_data();
    void unreadableFolderIsAnError();
    void aWalkAnswersAsSeparateListingsDo();
    void aDeepWalkKeepsFewFoldersOpen();
    void aWalkWithinAWalkEndsWithTheOuter();
    void aFolderReadAgainIsKeptOpenOnce();
    void foldersThatFailToReadLeaveNothingOpen_data();
    void foldersThatFailToReadLeaveNothingOpen();
    void aLowDescriptorLimitKeepsFewOpen();
    void runningOutOfDescriptorsReopensByPath();
    void aKeptListingIsTakenAsItIsWithinATick();

private:
    static bool walking();
    QStringList openFolders() const;
    QStringList all(const QString &pattern, Enumeration::Attributes attributes);

    // cleanup resets these in reverse order, because the enumerator holds the file system and both
    // refer to folders in the tree.
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<FileSystem> m_fileSystem;
    std::unique_ptr<DirectoryEnumerator> m_enumeration;
};

// Each row here makes QtTest run every test function once more, with the row's walk flag.
void TestEnumeration::initTestCase_data()
{
    QTest::addColumn<bool>("walk");
    QTest::newRow("by path") << false;
    QTest::newRow("walking") << true;
}

bool TestEnumeration::walking()
{
    // Reads the walk flag of the global row now running.
    QFETCH_GLOBAL(bool, walk);
    return walk;
}

// Each entry under /proc/self/fd is a link to what that descriptor has open. Only targets inside
// the tree count, so the framework's own descriptors are ignored.
QStringList TestEnumeration::openFolders() const
{
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &entry : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = entry.symLinkTarget();
        if (target.startsWith(m_tree->path()))
            open << target;
    }
    return open;
}

void TestEnumeration::init()
{
    m_tree = std::make_unique<TestTree>();
    // The names are chosen to probe matching: a dotted hidden file, an upper-case extension, and
    // folders whose names have extensions, such as "map.unr", or a dot, such as "old.maps".
    m_tree->file("Readme");
    m_tree->file("autoexec.bat");
    m_tree->file("Unreal/System/Unreal.exe");
    m_tree->file("Unreal/System/License");
    m_tree->file("Unreal/Maps/DM-Deck.unr");
    m_tree->file("Unreal/Maps/dk-Gloom.UNR");
    m_tree->file("Unreal/Maps/Entry.unr");
    m_tree->file("Unreal/Maps/notes.txt");
    m_tree->file("Unreal/Maps/.hidden.unr");
    m_tree->folder("Unreal/Maps/old.maps");
    m_tree->folder("Unreal/Maps/Extra");
    m_tree->folder("Unreal/Maps/map.unr");

    DriveTable drives;
    drives.setDrive(u'C', m_tree->path());
    // "gone" is never created, so D: is a drive that is not ready.
    drives.setDrive(u'D', m_tree->path("gone"));
    m_fileSystem = std::make_unique<FileSystem>(drives);
    m_enumeration = std::make_unique<DirectoryEnumerator>(*m_fileSystem);
    if (walking())
        m_enumeration->walkBegins();
}

void TestEnumeration::cleanup()
{
    m_enumeration.reset();
    m_fileSystem.reset();
    m_tree.reset();
}

QStringList TestEnumeration::all(const QString &pattern, Enumeration::Attributes attributes)
{
    QStringList names;
    // An empty name ends the search. The names are sorted so that comparisons ignore the order of
    // the listing.
    for (QString name = m_enumeration->firstEntry(pattern, attributes); !name.isEmpty();
         name = m_enumeration->nextEntry())
        names.append(name);
    names.sort();
    return names;
}

void TestEnumeration::lists_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Enumeration::Attributes>("attributes");
    QTest::addColumn<QStringList>("expected");

    // As the rows show, Normal yields files only and Directory yields files and folders.
    const auto files = Enumeration::Normal;
    const auto folders = Enumeration::Directory;
    // ".hidden.unr" is listed, because a leading dot does not hide a name, and "dk-Gloom.UNR"
    // matches "*.unr" whatever its letter case.
    QTest::newRow("maps, files only") << "C:\\Unreal\\Maps\\*.unr" << files
                                      << QStringList{".hidden.unr", "DM-Deck.unr", "Entry.unr", "dk-Gloom.UNR"};
    QTest::newRow("maps with folders") << "C:\\Unreal\\Maps\\*.unr" << folders
                                       << QStringList{".hidden.unr", "DM-Deck.unr", "Entry.unr", "dk-Gloom.UNR", "map.unr"};
    QTest::newRow("case of the folder path ignored") << "c:\\UNREAL\\maps\\dm*.unr" << files << QStringList{"DM-Deck.unr"};
    // "*." matches names without an extension: Readme matches, autoexec.bat does not.
    QTest::newRow("no extension, files, root") << "C:\\*." << files << QStringList{"Readme"};
    // At a drive's root no "." or ".." appear, unlike in the subfolder rows below.
    QTest::newRow("no extension, folders, root: no dots") << "C:\\*." << folders << QStringList{"Readme", "Unreal"};
    QTest::newRow("no extension, folders, subfolder")
        << "C:\\Unreal\\Maps\\*." << folders << QStringList{".", "..", "Extra"};
    QTest::newRow("no extension, files, subfolder") << "C:\\Unreal\\System\\*." << files << QStringList{"License"};
    QTest::newRow("no extension, folders, with plain file")
        << "C:\\Unreal\\System\\*." << folders << QStringList{".", "..", "License"};
    // A path with no wildcard returns the name as spelled on disk, not as asked.
    QTest::newRow("full file path") << "C:\\unreal\\system\\unreal.exe" << files << QStringList{"Unreal.exe"};
    QTest::newRow("a folder is no file") << "C:\\Unreal\\Maps\\Extra" << files << QStringList();
    QTest::newRow("a folder with the folder set") << "C:\\Unreal\\Maps\\Extra" << folders << QStringList{"Extra"};
    // A missing folder gives an empty listing, whereas the patterns in errors_data throw.
    QTest::newRow("missing folder gives nothing") << "C:\\Unreal\\Music\\*.umx" << files << QStringList();
    QTest::newRow("forward slashes") << "C:/Unreal/Maps/e*.unr" << files << QStringList{"Entry.unr"};
    // Nothing after the last separator lists every name; only the two files appear because the set
    // is Normal.
    QTest::newRow("empty name lists everything") << "C:\\Unreal\\System\\" << files
                                                 << QStringList{"License", "Unreal.exe"};
    // "?" stands for exactly one character, here the "M" of "DM" and the "k" of "dk".
    QTest::newRow("question mark") << "C:\\Unreal\\Maps\\d?-*.unr" << files << QStringList{"DM-Deck.unr", "dk-Gloom.UNR"};
}

void TestEnumeration::lists()
{
    QFETCH(QString, pattern);
    QFETCH(Enumeration::Attributes, attributes);
    QFETCH(QStringList, expected);
    // all() sorts its result, so the expected names must be sorted as well.
    expected.sort();
    QCOMPARE(all(pattern, attributes), expected);
}

void TestEnumeration::bothSetsReturnTheSamePlainFiles()
{
    m_tree->file("Unreal/Maps/.hiddenfile");
    m_tree->folder("Unreal/Maps/.hiddenfolder");
    const QStringList files = all(QStringLiteral("C:\\Unreal\\Maps\\*"), Enumeration::Normal);
    QStringList withFolders = all(QStringLiteral("C:\\Unreal\\Maps\\*"), Enumeration::Directory);
    // Taking away exactly the folders must leave the Normal listing: the Directory set is the file
    // set plus folders. QVERIFY2 names any folder that was missing.
    for (const QString &folder : QStringList{".", "..", "Extra", "old.maps", "map.unr", ".hiddenfolder"})
        QVERIFY2(withFolders.removeOne(folder), qPrintable(folder));
    QCOMPARE(withFolders, files);
    QVERIFY(files.contains(QStringLiteral(".hiddenfile")));
}

// Unlike all(), the loops here keep the listing order, so the files must come in the same order
// whether or not folders are mixed in.
void TestEnumeration::commonEntriesComeInTheSameOrder()
{
    for (int i = 0; i < 30; ++i) {
        m_tree->file(QStringLiteral("Many/plain%1").arg(i));
        m_tree->folder(QStringLiteral("Many/folder%1").arg(i));
    }
    QStringList files;
    for (QString name = m_enumeration->firstEntry(QStringLiteral("C:\\Many\\*."), Enumeration::Normal); !name.isEmpty();
         name = m_enumeration->nextEntry())
        files.append(name);
    QStringList common;
    for (QString name = m_enumeration->firstEntry(QStringLiteral("C:\\Many\\*."), Enumeration::Directory); !name.isEmpty();
         name = m_enumeration->nextEntry()) {
        if (name.startsWith(u"plain"))
            common.append(name);
    }
    // "*." matches all 30 extensionless plain files, and the Normal set leaves out the 30 folders.
    QCOMPARE(files.size(), 30);
    QCOMPARE(common, files);
}

void TestEnumeration::nextEntryAfterTheEndStaysEmpty()
{
    QCOMPARE(m_enumeration->firstEntry(QStringLiteral("C:\\Unreal\\Maps\\entry.unr"), Enumeration::Normal), QStringLiteral("Entry.unr"));
    QCOMPARE(m_enumeration->nextEntry(), QString());
    // Asking again past the end keeps returning empty.
    QCOMPARE(m_enumeration->nextEntry(), QString());
}

void TestEnumeration::firstEntryEndsTheEnumerationInProgress()
{
    QVERIFY(!m_enumeration->firstEntry(QStringLiteral("C:\\Unreal\\Maps\\*.unr"), Enumeration::Normal).isEmpty());
    // The new search replaces the unfinished Maps one, so nextEntry then gives nothing further
    // from either.
    QCOMPARE(m_enumeration->firstEntry(QStringLiteral("C:\\Unreal\\System\\*.exe"), Enumeration::Normal), QStringLiteral("Unreal.exe"));
    QCOMPARE(m_enumeration->nextEntry(), QString());
}

void TestEnumeration::errors_data()
{
    QTest::addColumn<QString>("pattern");

    // Each of these patterns throws, whereas a missing folder on a good drive only lists nothing.
    QTest::newRow("missing drive") << "E:\\*.unr";
    QTest::newRow("drive not ready") << "D:\\*.unr";
    QTest::newRow("doubled colon") << "D::\\Unreal\\System\\Unreal.exe";
    QTest::newRow("no drive") << "Unreal\\*.unr";
    // The colon is not followed by a separator.
    QTest::newRow("no separator") << "C:*.unr";
    QTest::newRow("wildcard in folder") << "C:\\Un*\\*.unr";
    QTest::newRow("forbidden character in name") << "C:\\Unreal\\a|b";
    // A single 300-character folder name.
    QTest::newRow("path too long") << "C:\\" + QString(300, u'x') + "\\*.unr";
}

void TestEnumeration::errors()
{
    QFETCH(QString, pattern);
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_enumeration->firstEntry(pattern, Enumeration::Directory));
}

void TestEnumeration::folderLinkToAncestorIsListedAsFolder()
{
    // The link points back up at Unreal, making a cycle. It lists as a folder, and a path that
    // passes through it twice still resolves.
    m_tree->link("Unreal/Maps/Extra/loop", m_tree->path("Unreal"));
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\Extra\\*."), Enumeration::Directory),
             (QStringList{".", "..", "loop"}));
    // The link does not show up as a file.
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\Extra\\*."), Enumeration::Normal), QStringList());
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\Extra\\loop\\Maps\\Extra\\loop\\System\\*.exe"), Enumeration::Normal),
             QStringList{"Unreal.exe"});
}

void TestEnumeration::folderKeyIsTheSameThroughALink()
{
    m_tree->link("Shortcut", m_tree->path("Unreal/Maps"));
    // Keys follow the folder itself, not the path, so the direct and linked spellings must give
    // equal keys.
    const auto direct = m_enumeration->folderKey(QStringLiteral("C:\\Unreal\\Maps\\"));
    const auto linked = m_enumeration->folderKey(QStringLiteral("C:\\Shortcut\\"));
    const auto other = m_enumeration->folderKey(QStringLiteral("C:\\Unreal\\System"));
    QVERIFY(direct && linked && other);
    QCOMPARE(*linked, *direct);
    QVERIFY(!(*other == *direct));
    // A missing folder gives no key.
    QVERIFY(!m_enumeration->folderKey(QStringLiteral("C:\\Nowhere")));
}

void TestEnumeration::seesAFileAddedSinceTheLastListing()
{
    // The empty result is kept as a listing; the second search must still find the file added
    // afterwards.
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\real*.unr"), Enumeration::Normal), QStringList());
    QTest::qSleep(30); // past the file system's clock tick, within the kept listing's lifetime
    m_tree->file("Unreal/Maps/Real-New.unr");
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\real*.unr"), Enumeration::Normal), QStringList{"Real-New.unr"});
}

// A disk whose folder stays open cannot be unmounted: no folder stays open once a walk is over.
void TestEnumeration::noFolderStaysOpen()
{
    QVERIFY(!all(QStringLiteral("C:\\Unreal\\Maps\\*.unr"), Enumeration::Normal).isEmpty());
    QVERIFY(m_enumeration->folderKey(QStringLiteral("C:\\Unreal\\System")));
    if (walking()) {
        // In a walk, folders stay open until walkEnds; by path, none should be open at all.
        QVERIFY(!openFolders().isEmpty());
        m_enumeration->walkEnds();
    }
    QCOMPARE(openFolders(), QStringList());
    // The kept listing still serves the next look at the same folder.
    QVERIFY(!all(QStringLiteral("C:\\Unreal\\System\\*.exe"), Enumeration::Normal).isEmpty());
    QCOMPARE(openFolders(), QStringList());
}

void TestEnumeration::unreadableFolderIsAnError_data()
{
    QTest::addColumn<QFileDevice::Permissions>("permissions");

    // Writing and searching without reading: the folder's names cannot be read.
    QTest::newRow("no reading") << QFileDevice::Permissions(QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Its names could be listed but not one of them opened.
    QTest::newRow("no searching") << QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestEnumeration::unreadableFolderIsAnError()
{
    QFETCH(QFileDevice::Permissions, permissions);
    // The superuser passes permission checks, so no error would arise.
    if (geteuid() == 0)
        QSKIP("the superuser reads every folder");
    QFile::setPermissions(m_tree->path("Unreal/Maps"), permissions);
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_enumeration->firstEntry(QStringLiteral("C:\\Unreal\\Maps\\*.unr"), Enumeration::Normal));
    // Gives the owner back all rights on Maps.
    QFile::setPermissions(m_tree->path("Unreal/Maps"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Down, across, up, down again through a folder spelled in another letter case, into a folder
// that is gone and one reached by a link: the answers are those of folders listed one by one.
void TestEnumeration::aWalkAnswersAsSeparateListingsDo()
{
    if (!walking())
        QSKIP("compares a walk with listings by path");
    m_tree->file("Unreal/Maps/Extra/DM-Extra.unr");
    m_tree->file("Unreal/Maps/Extra/Deeper/DM-Deep.unr");
    m_tree->link("Unreal/Maps/Extra/Up", m_tree->path("Unreal/System"));
    // Down, across, up, down again in other letter cases, into Gone, which does not exist, and
    // Below it, through the link Up, and back to Maps.
    const QStringList folders{"C:\\", "C:\\Unreal\\", "C:\\Unreal\\Maps\\", "C:\\Unreal\\Maps\\Extra\\",
                              "C:\\Unreal\\Maps\\Extra\\Deeper\\", "C:\\Unreal\\System\\", "C:\\UNREAL\\maps\\",
                              "C:\\UNREAL\\maps\\extra\\deeper\\", "C:\\Unreal\\Gone\\", "C:\\Unreal\\Gone\\Below\\",
                              "C:\\Unreal\\Maps\\Extra\\Up\\", "C:\\Unreal\\Maps\\"};
    // A second file system and enumerator on the same drives, with no walk begun, serve as the
    // by-path reference.
    FileSystem byPath(m_fileSystem->drives());
    DirectoryEnumerator separate(byPath);
    for (const QString &folder : folders) {
        // Three patterns times two attribute sets make six comparisons for each of the twelve
        // folders. They are unsorted, so the order must match too.
        for (const QString &pattern : {QStringLiteral("*.unr"), QStringLiteral("*."), QStringLiteral("*")}) {
            for (const auto attributes : {Enumeration::Normal, Enumeration::Directory}) {
                QStringList expected;
                for (QString name = separate.firstEntry(folder + pattern, attributes); !name.isEmpty(); name = separate.nextEntry())
                    expected << name;
                QStringList walked;
                for (QString name = m_enumeration->firstEntry(folder + pattern, attributes); !name.isEmpty();
                     name = m_enumeration->nextEntry())
                    walked << name;
                QCOMPARE(walked, expected);
            }
        }
        // A key must exist for the same folders either way, which is none for the two Gone
        // folders.
        QCOMPARE(m_enumeration->folderKey(folder).has_value(), separate.folderKey(folder).has_value());
    }
}

void TestEnumeration::aDeepWalkKeepsFewFoldersOpen()
{
    // "Deep" plus 199 "/d" is 200 levels, with the map in the last.
    QString relative = QStringLiteral("Deep");
    for (int depth = 1; depth < 200; ++depth)
        relative += QStringLiteral("/d");
    m_tree->file(relative + QStringLiteral("/DM-Bottom.unr"));
    QString folder = QStringLiteral("C:\\Deep\\");
    // Goes down one level at a time. After the loop the path is "C:\Deep\" plus 199 "d\", the
    // bottom folder.
    for (int depth = 0; depth < 200; ++depth) {
        QVERIFY(m_enumeration->folderKey(folder));
        if (depth < 199)
            folder += QStringLiteral("d\\");
    }
    QCOMPARE(all(folder + QStringLiteral("*.unr"), Enumeration::Normal), QStringList{"DM-Bottom.unr"});
    // At most 130 of the 200 folders passed on the way down may still be open.
    QVERIFY2(openFolders().size() <= 130, qPrintable(QString::number(openFolders().size())));
    // In the by-path run no walk has begun. An unmatched walkEnds changes nothing, as
    // aWalkWithinAWalkEndsWithTheOuter shows.
    m_enumeration->walkEnds();
    QCOMPARE(openFolders(), QStringList());
}

// A search started while another pumps events ends before the other does.
void TestEnumeration::aWalkWithinAWalkEndsWithTheOuter()
{
    if (!walking())
        QSKIP("needs the walk begun for every test");
    // Opens folders for the outer walk begun in init.
    QVERIFY(m_enumeration->folderKey(QStringLiteral("C:\\Unreal\\Maps\\")));
    m_enumeration->walkBegins();
    QVERIFY(m_enumeration->folderKey(QStringLiteral("C:\\Unreal\\System\\")));
    // Ends only the inner walk: walks nest, and the count decides when folders close.
    m_enumeration->walkEnds();
    QVERIFY(!openFolders().isEmpty()); // the outer walk goes on as it was
    // Maps holds four files matching "*.unr".
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\*.unr"), Enumeration::Normal).size(), 4);
    // Ends the outer walk, closing every kept folder.
    m_enumeration->walkEnds();
    QCOMPARE(openFolders(), QStringList());
    m_enumeration->walkEnds(); // one end too many changes nothing
    QCOMPARE(all(QStringLiteral("C:\\Unreal\\Maps\\*.unr"), Enumeration::Normal).size(), 4);
    QCOMPARE(openFolders(), QStringList());
}

// A folder that changes while a walk lists it is read again each time, through the same
// descriptor kept open above it.
void TestEnumeration::aFolderReadAgainIsKeptOpenOnce()
{
    const QString maps = QStringLiteral("C:\\Unreal\\Maps\\");
    for (int i = 0; i < 40; ++i) {
        m_tree->file(QStringLiteral("Unreal/Maps/DM-New%1.unr").arg(i));
        QTest::qWait(12); // past the kernel's clock tick (4 or 10 ms), so that the change shows
        QCOMPARE(all(maps + QStringLiteral("DM-New*.unr"), Enumeration::Normal).size(), i + 1);
    }
    // Forty reads again of Maps must not add a descriptor each time: at most four stay open into
    // the tree.
    QVERIFY2(openFolders().size() <= 4, qPrintable(openFolders().join(u' ')));
}

void TestEnumeration::foldersThatFailToReadLeaveNothingOpen_data()
{
    QTest::addColumn<bool>("injected"); // else: folders that can be read but not entered

    QTest::newRow("readable, not enterable") << false;
    QTest::newRow("a read error") << true;
}

// Each folder opens, then fails: it must close whether or not the walk would have kept it.
void TestEnumeration::foldersThatFailToReadLeaveNothingOpen()
{
    QFETCH(bool, injected);
    if (!injected && geteuid() == 0)
        QSKIP("the superuser enters every folder");
    // Thirty folders, each with one map. Without injection each folder is made read-only: its
    // names can be read, but it cannot be entered.
    constexpr int folders = 30;
    for (int i = 0; i < folders; ++i) {
        m_tree->file(QStringLiteral("Closed/F%1/DM-In.unr").arg(i));
        if (!injected)
            QFile::setPermissions(m_tree->path(QStringLiteral("Closed/F%1").arg(i)), QFileDevice::ReadOwner);
    }
    bool failing = false;
    // The hook replaces the call that reads a folder's entries. The lambda sees failing by
    // reference, and while it is set fails like the system call, with errno EIO and -1.
    m_fileSystem->setEntryReader([&failing](int fd, void *buffer, size_t size) -> ssize_t {
        if (!failing)
            return ::getdents64(fd, buffer, size);
        errno = EIO;
        return -1;
    });
    // In a walk, Closed stays open, so each F folder is opened from it.
    QVERIFY(m_enumeration->folderKey(QStringLiteral("C:\\Closed\\")));
    for (int i = 0; i < folders; ++i) {
        // Failure is switched on only around each search, so the reads of Closed itself work.
        failing = injected;
        QVERIFY_THROWS_EXCEPTION(PlatformError, m_enumeration->firstEntry(QStringLiteral("C:\\Closed\\F%1\\*.unr").arg(i), Enumeration::Normal));
        failing = false;
    }
    QVERIFY2(openFolders().size() <= 2, qPrintable(openFolders().join(u' '))); // the folders above, in a walk
    if (walking())
        m_enumeration->walkEnds();
    QCOMPARE(openFolders(), QStringList());
    // The permissions are put back only when this run changed them.
    for (int i = 0; i < folders && !injected; ++i)
        QFile::setPermissions(m_tree->path(QStringLiteral("Closed/F%1").arg(i)), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// Sets the process's soft limit of descriptors for as long as it lives.
class DescriptorLimit
{
public:
    // Saves the current limits first. Only the soft limit is lowered; the hard limit is kept.
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lower = m_saved;
        lower.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    // Restores the saved limits, so later tests run with the usual limit.
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    struct rlimit m_saved {};
};

} // namespace

// With few descriptors, a walk keeps only a share of them, and finds the same maps.
void TestEnumeration::aLowDescriptorLimitKeepsFewOpen()
{
    if (!walking())
        QSKIP("only a walk keeps folders open");
    m_enumeration->walkEnds(); // the limit is read when a walk begins
    QString relative = QStringLiteral("Deep");
    for (int depth = 1; depth < 40; ++depth)
        relative += QStringLiteral("/d");
    m_tree->file(relative + QStringLiteral("/DM-Bottom.unr"));
    // Set before walkBegins, so the new walk reads the lowered limit.
    const DescriptorLimit limit(64);
    m_enumeration->walkBegins();
    QString folder = QStringLiteral("C:\\Deep\\");
    // Forty levels, from "Deep" down through 39 "d" folders.
    for (int depth = 0; depth < 40; ++depth) {
        QVERIFY(m_enumeration->folderKey(folder));
        if (depth < 39)
            folder += QStringLiteral("d\\");
    }
    QCOMPARE(all(folder + QStringLiteral("*.unr"), Enumeration::Normal), QStringList{"DM-Bottom.unr"});
    // 64 / 8 allows at most 8 folders kept open.
    QVERIFY2(openFolders().size() <= 64 / 8, qPrintable(QString::number(openFolders().size())));
}

// A walk that meets the end of the process's descriptors lets its kept folders go and opens
// the next folder by its path, rather than passing over it and all below it.
void TestEnumeration::runningOutOfDescriptorsReopensByPath()
{
    if (!walking())
        QSKIP("only a walk keeps folders open");
    m_tree->file("Unreal/Maps/Extra/Deeper/DM-Deep.unr");
    // Makes the walk keep Extra's folders open.
    QVERIFY(m_enumeration->folderKey(QStringLiteral("C:\\Unreal\\Maps\\Extra\\")));
    QVERIFY(!openFolders().isEmpty());
    std::vector<int> taken;
    // Opens /dev/null until open fails, using up every descriptor the process may have.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    // EMFILE shows that the per-process limit, and no other failure, ended the loop.
    QCOMPARE(errno, EMFILE);
    QStringList found;
    // An error becomes found's only entry, so the descriptors are freed below in either case, and
    // the comparison shows its message.
    try {
        found = all(QStringLiteral("C:\\Unreal\\Maps\\Extra\\Deeper\\*.unr"), Enumeration::Normal);
    } catch (const PlatformError &error) {
        found = QStringList{error.message()};
    }
    // Freed before the check, because a failing QCOMPARE returns at once.
    for (const int fd : taken)
        ::close(fd);
    QCOMPARE(found, QStringList{"DM-Deep.unr"});
}

namespace {

// A tick in nanoseconds that the test sets and moves. fakeTickTime reads it in the form
// FileSystem::Clocks expects for tick.
std::atomic<std::int64_t> fakeTick{0};

std::chrono::nanoseconds fakeTickTime()
{
    return std::chrono::nanoseconds(fakeTick.load());
}

} // namespace

// A listing read within the kernel's clock tick is taken as it is: a change since would not
// show in the folder's times either. Once older than its lifetime it is read again. The tick
// is a clock the test moves.
void TestEnumeration::aKeptListingIsTakenAsItIsWithinATick()
{
    // The system clocks, with only the tick replaced, feed a separate file system over the same
    // drives.
    FileSystem::Clocks clocks = FileSystem::systemClocks();
    clocks.tick = fakeTickTime;
    // Starts the tick at one second.
    fakeTick = 1'000'000'000;
    FileSystem fileSystem(m_fileSystem->drives(), clocks);
    const WinPath maps = parseWinPath(QStringLiteral("C:\\Unreal\\Maps"));
    // This first listing is kept with the tick it was read in.
    const qsizetype before = fileSystem.list(maps).size();
    m_tree->file("Unreal/Maps/DM-Added.unr");
    QCOMPARE(fileSystem.list(maps).size(), before); // the same tick: the kept listing
    // Moves the tick on by one second. The test expects that to be past the listing's lifetime, so
    // the folder is read again and the added map appears.
    fakeTick += std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    QCOMPARE(fileSystem.list(maps).size(), before + 1);
}

QTEST_GUILESS_MAIN(TestEnumeration)
#include "tst_enumeration.moc"
