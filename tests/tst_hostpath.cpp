#include "platform/files/hostpath.h"
#include "testtree.h"

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FileRead::Failure)

// Host paths resolved as the system resolves them, and whole files read with their reasons.
class TestHostPath : public QObject
{
    Q_OBJECT
private slots:
    void resolved_data();
    void resolved();
    void parentAndNameAfterALink();
    void readRegularFile_data();
    void readRegularFile();
    void fileAddresses_data();
    void fileAddresses();
    void currentFolderKeepsItsBytes();
};

namespace {

// Below the tree: a folder Real/Deep/Inner, a link Link to Real/Deep, and a decoy folder
// Decoy that taking ".." back as text would reach from Link.
void linkTree(const TestTree &tree)
{
    tree.folder(QStringLiteral("Real/Deep/Inner"));
    tree.folder(QStringLiteral("Real/Game"));
    tree.folder(QStringLiteral("Game"));
    tree.link(QStringLiteral("Link"), tree.path(QStringLiteral("Real/Deep")));
}

QByteArray real(const TestTree &tree, const QString &relative = {})
{
    char *resolved = ::realpath(QFile::encodeName(tree.path()).constData(), nullptr);
    QByteArray path(resolved);
    std::free(resolved);
    return relative.isEmpty() ? path : path + '/' + QFile::encodeName(relative);
}

} // namespace

void TestHostPath::resolved_data()
{
    QTest::addColumn<QString>("path");     // below the tree
    QTest::addColumn<QString>("expected"); // below the tree, as the tree's real path; or "=" + text

    QTest::newRow("dots and repeated separators") << "Real/./Deep//Inner/" << "=TREE/Real/Deep/Inner";
    QTest::newRow("no link: the parent") << "Real/Deep/../Game" << "Real/Game";
    QTest::newRow("a link followed by ..: the target's parent") << "Link/../Game" << "Real/Game";
    QTest::newRow("two .. after a link") << "Link/Inner/../../Game" << "Real/Game";
    QTest::newRow("a missing folder keeps its ..") << "Missing/../Game" << "=TREE/Missing/../Game";
}

void TestHostPath::resolved()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestTree tree;
    linkTree(tree);
    const HostPath given(QFile::encodeName(tree.path()) + '/' + QFile::encodeName(path));
    const QByteArray wanted = expected.startsWith(u'=')
        ? QFile::encodeName(expected.mid(1).replace(QStringLiteral("TREE"), tree.path()))
        : real(tree, expected);
    QCOMPARE(given.resolved().bytes(), wanted);
}

// The folder holding a path's entry, and its name, as the system finds them.
void TestHostPath::parentAndNameAfterALink()
{
    TestTree tree;
    linkTree(tree);
    const HostPath root(QFile::encodeName(tree.path()));
    QCOMPARE((root / "Link/../Game/x.exe").parent().bytes(), real(tree, QStringLiteral("Real/Game")));
    QCOMPARE((root / "Link/..").fileName(), QByteArray("Real"));
    QCOMPARE((root / "Real/Game/x.exe").parent(), root / "Real/Game");
    QCOMPARE((root / "Real/Game/x.exe").fileName(), QByteArray("x.exe"));
}

void TestHostPath::readRegularFile_data()
{
    QTest::addColumn<QString>("path"); // below the tree unless absolute
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<FileRead::Failure>("failure");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("a small file") << "small.txt" << qint64(16) << FileRead::Failure::None << QByteArray("0123456789");
    QTest::newRow("exactly the cap") << "small.txt" << qint64(10) << FileRead::Failure::None << QByteArray("0123456789");
    QTest::newRow("a byte over the cap") << "small.txt" << qint64(9) << FileRead::Failure::TooLarge << QByteArray();
    QTest::newRow("an empty file") << "empty.txt" << qint64(9) << FileRead::Failure::None << QByteArray();
    QTest::newRow("missing") << "missing.txt" << qint64(9) << FileRead::Failure::CannotOpen << QByteArray();
    QTest::newRow("a folder") << "folder" << qint64(9) << FileRead::Failure::NotRegular << QByteArray();
    QTest::newRow("a pipe") << "pipe" << qint64(9) << FileRead::Failure::NotRegular << QByteArray();
    // A regular file of /proc whose first read fails: no bytes are not an empty file.
    QTest::newRow("a read that fails") << "/proc/self/mem" << qint64(9) << FileRead::Failure::ReadError << QByteArray();
}

void TestHostPath::readRegularFile()
{
    QFETCH(QString, path);
    QFETCH(qint64, cap);
    QFETCH(FileRead::Failure, failure);
    QFETCH(QByteArray, bytes);
    TestTree tree;
    tree.file(QStringLiteral("small.txt"), "0123456789");
    tree.file(QStringLiteral("empty.txt"));
    tree.folder(QStringLiteral("folder"));
    QCOMPARE(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("pipe"))).constData(), 0600), 0);
    const HostPath file(QFile::encodeName(path.startsWith(u'/') ? path : tree.path(path)));
    qint64 counted = 0;
    const FileRead read = file.readRegularFile(cap, &counted);
    QCOMPARE(read.failure, failure);
    QCOMPARE(bool(read), failure == FileRead::Failure::None);
    QCOMPARE(read.bytes, bytes);
    QCOMPARE(read.why(cap).isEmpty(), failure == FileRead::Failure::None);
    QVERIFY(counted <= cap + 1);
}

// A drop's addresses: a name in Latin-1 keeps its bytes, where QUrl would turn them into
// replacement characters.
void TestHostPath::fileAddresses_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("path"); // empty: no local file

    QTest::newRow("UTF-8") << QByteArray("file:///downloads/Caf%C3%A9.zip") << QByteArray("/downloads/Caf\xC3\xA9.zip");
    QTest::newRow("Latin-1") << QByteArray("file:///downloads/Caf%E9.zip") << QByteArray("/downloads/Caf\xE9.zip");
    QTest::newRow("localhost") << QByteArray("file://localhost/x/DM-Foo.zip") << QByteArray("/x/DM-Foo.zip");
    QTest::newRow("no host part") << QByteArray("file:/x/DM%20Foo.zip") << QByteArray("/x/DM Foo.zip");
    QTest::newRow("another host") << QByteArray("file://server/x/DM-Foo.zip") << QByteArray();
    QTest::newRow("the web") << QByteArray("https://example.org/DM-Foo.zip") << QByteArray();
    QTest::newRow("a NUL") << QByteArray("file:///x/DM%00Foo.zip") << QByteArray();
    QTest::newRow("relative") << QByteArray("file:x/DM-Foo.zip") << QByteArray();
}

void TestHostPath::fileAddresses()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, path);
    const std::optional<HostPath> file = HostPath::fromFileAddress(address);
    QCOMPARE(file ? file->bytes() : QByteArray(), path);
}

// A relative file named on the command line, started in a folder named in Latin-1.
void TestHostPath::currentFolderKeepsItsBytes()
{
    const TestTree tree;
    const QByteArray folder = QFile::encodeName(tree.path()) + "/Caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const HostPath before = HostPath::currentFolder();
    QCOMPARE(::chdir(folder.constData()), 0);
    const HostPath current = HostPath::currentFolder();
    QCOMPARE(::chdir(before.c_str()), 0);
    QCOMPARE(current.fileName(), QByteArray("Caf\xE9"));
    QCOMPARE(current.canonical(), HostPath(folder).canonical());
}

QTEST_GUILESS_MAIN(TestHostPath)
#include "tst_hostpath.moc"
