#include "platform/files/directoryenumerator.h"
#include "platform/files/filesystem.h"
#include "platform/files/hostnames.h"
#include "testtree.h"

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Host names of any bytes, and the text the program sees for them.
class TestHostNames : public QObject
{
    Q_OBJECT
private slots:
    void textOfHostName_data();
    void textOfHostName();
    void everyByteStringComesBack();
    void typedPrivateCharactersNeverMakeASeparator();
    void hostileNamesOnDisk();
};

void TestHostNames::textOfHostName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray("DM-Deck16.unr") << u"DM-Deck16.unr"_s;
    QTest::newRow("UTF-8") << QByteArray("\xc3\x9cmlaut-K\xc3\xa4rte.unr") << u"Ümlaut-Kärte.unr"_s;
    QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x8e\xae.unr") << u"🎮.unr"_s;
    QTest::newRow("quote") << QByteArray("DM-x\" -ini=evil.ini \".unr") << u"DM-x\uF022 -ini=evil.ini \uF022.unr"_s;
    QTest::newRow("backslash") << QByteArray("a\\b") << u"a\uF05Cb"_s;
    QTest::newRow("forbidden set") << QByteArray("<>:|?*") << u"\uF03C\uF03E\uF03A\uF07C\uF03F\uF02A"_s;
    QTest::newRow("control characters") << QByteArray("tab\there\x01") << u"tab\uF009here\uF001"_s;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9") << u"caf\uF0E9"_s;
    QTest::newRow("lone byte FF") << QByteArray("\xff") << u"\uF0FF"_s;
    QTest::newRow("lone byte FE") << QByteArray("\xfe") << u"\uF0FE"_s;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << u"\uF0C0\uF0AF"_s;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << u"\uF0ED\uF0A0\uF080"_s;
    QTest::newRow("cut short") << QByteArray("x\xe2\x82") << u"x\uF0E2\uF082"_s;
    // A name that spells an escape character in UTF-8 is kept byte by byte.
    QTest::newRow("spelled escape") << QByteArray("\xef\x80\xa2") << u"\uF0EF\uF080\uF0A2"_s;
    QTest::newRow("other private use") << QByteArray("\xef\x84\x80") << u"\uF100"_s;
}

void TestHostNames::textOfHostName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(HostNames::toText(bytes), text);
    QCOMPARE(HostNames::toBytes(text), bytes);
}

// Every name of up to two bytes, and random longer ones, turns into a text of no forbidden
// character and back into itself.
void TestHostNames::everyByteStringComesBack()
{
    auto check = [](const QByteArray &bytes) {
        const QString text = HostNames::toText(bytes);
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return HostNames::isForbiddenInNames(c.unicode()); }))
            return false;
        return HostNames::toBytes(text) == bytes;
    };
    for (int first = 1; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            QByteArray bytes(1, char(first));
            if (second)
                bytes += char(second);
            QVERIFY2(check(bytes), bytes.toHex().constData());
        }
    }
    quint32 seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int length = 3 + round % 6;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245 + 12345;
            bytes += char(1 + (seed >> 16) % 255);
        }
        QVERIFY2(check(bytes), bytes.toHex().constData());
    }
}

// U+F02F stands for no host byte (a slash is never in a name): typed, it stays a character.
void TestHostNames::typedPrivateCharactersNeverMakeASeparator()
{
    QCOMPARE(HostNames::toBytes(u"a\uF02Fb\uF000"), QByteArray("a\xef\x80\xaf" "b\xef\x80\x80"));
}

namespace {

void makeFolder(const QByteArray &path)
{
    QCOMPARE(::mkdir(path.constData(), 0755), 0);
}

void makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

} // namespace

// Folders whose names differ only in bytes that are not UTF-8, or that hold characters
// Windows forbids, each list as their own folder with their own maps.
void TestHostNames::hostileNamesOnDisk()
{
    TestTree tree;
    const QByteArray root = QFile::encodeName(tree.path());
    const QList<QByteArray> names{"\xff", "\xfe", "a\\b", "a", "q\"uote", "c:olon", "p|ipe", "st*r", "wh?", "<lt>",
                                  "tab\there"};
    for (const QByteArray &name : names) {
        makeFolder(root + '/' + name);
        makeFile(root + '/' + name + "/in-" + name + ".unr");
    }
    makeFolder(root + "/a/b");
    QCOMPARE(::mkfifo(QByteArray(root + "/pipe.unr").constData(), 0600), 0);

    DriveTable drives;
    drives.setDrive(u'C', tree.path());
    FileSystem fileSystem(drives);
    DirectoryEnumerator enumeration(fileSystem);
    QStringList folders;
    for (QString name = enumeration.firstEntry(u"C:\\*"_s, Enumeration::Directory); !name.isEmpty();
         name = enumeration.nextEntry())
        folders << name;
    QCOMPARE(folders.size(), names.size());
    for (const QByteArray &name : names) {
        const QString text = HostNames::toText(name);
        QVERIFY2(folders.contains(text), name.constData());
        const QString inside = u"C:\\"_s + text + u"\\*.unr"_s;
        QCOMPARE(enumeration.firstEntry(inside, Enumeration::Normal), HostNames::toText("in-" + name + ".unr"));
        QCOMPARE(enumeration.nextEntry(), QString());
    }
    // A pipe named like a map is no file.
    QCOMPARE(enumeration.firstEntry(u"C:\\*.unr"_s, Enumeration::Directory), QString());
    // Qt cannot name every one of these to remove them.
    QCOMPARE(QProcess::execute(u"rm"_s, {u"-rf"_s, tree.path()}), 0);
}

QTEST_GUILESS_MAIN(TestHostNames)
#include "tst_hostnames.moc"
