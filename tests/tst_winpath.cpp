/*
 * Data-driven Qt tests of the Windows path parser. `parses` checks that a drive-rooted path gives
 * an upper-case drive letter, cleaned-up components and a rebuilt text. `refuses` checks that each
 * malformed or non-absolute path throws PlatformError. `extendsAKnownPath` checks that
 * `extendWinPath` reports whether it could take the text onto an already parsed path. When it
 * reports false, the path must be left exactly as parsed before.
 */
#include "platform/platformerror.h"
#include "platform/files/winpath.h"

#include <QTest>

class TestWinPath : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void extendsAKnownPath_data();
    void extendsAKnownPath();
};

void TestWinPath::parses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("text");

    QTest::newRow("root") << "C:\\" << "C" << QStringList() << "C:\\";
    // A bare drive with no separator still counts as the root, and the rebuilt text gains the
    // separator.
    QTest::newRow("bare drive") << "d:" << "D" << QStringList() << "d:\\";
    QTest::newRow("folders") << "C:\\Unreal\\Maps" << "C" << QStringList{"Unreal", "Maps"} << "C:\\Unreal\\Maps";
    QTest::newRow("trailing separator") << "e:\\Games\\" << "E" << QStringList{"Games"} << "e:\\Games";
    QTest::newRow("forward slashes") << "C:/Unreal/Maps" << "C" << QStringList{"Unreal", "Maps"} << "C:\\Unreal\\Maps";
    QTest::newRow("doubled separators") << "C:\\\\a\\\\b" << "C" << QStringList{"a", "b"} << "C:\\a\\b";
    // "." components are dropped and ".." removes the component before it, so a\.\b\..\c ends as
    // a\c.
    QTest::newRow("dot and dot-dot") << "C:\\a\\.\\b\\..\\c" << "C" << QStringList{"a", "c"} << "C:\\a\\c";
    // ".." at the root has nothing to remove and is ignored rather than refused.
    QTest::newRow("dot-dot above root") << "C:\\..\\..\\x" << "C" << QStringList{"x"} << "C:\\x";
    // Spaces at either end of a component are kept, not trimmed.
    QTest::newRow("blanks kept") << "C:\\My Maps \\ x" << "C" << QStringList{"My Maps ", " x"} << "C:\\My Maps \\ x";
}

void TestWinPath::parses()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(QStringList, components);
    QFETCH(QString, text);
    const WinPath parsed = parseWinPath(path);
    QCOMPARE(QString(parsed.drive), drive);
    QCOMPARE(parsed.components, components);
    // The expected texts begin with the input's own first character, so passing path[0] keeps the
    // drive letter as typed ("d:" gives "d:\"), while `drive` is always upper-case.
    QCOMPARE(parsed.text(path[0]), text);
}

void TestWinPath::refuses_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("empty") << "";
    QTest::newRow("letter only") << "D";
    QTest::newRow("drive colon twice") << "D::\\Unreal\\System\\Unreal.exe";
    QTest::newRow("relative to drive") << "C:maps";
    QTest::newRow("relative") << "Unreal\\Maps";
    QTest::newRow("unix path") << "/home/user";
    QTest::newRow("digit drive") << "1:\\x";
    QTest::newRow("wildcard in folder") << "C:\\Un*\\Maps";
    QTest::newRow("pipe") << "C:\\a|b";
    // The literal is split because a hex escape would otherwise swallow the following "b" as
    // another hex digit.
    QTest::newRow("control character") << "C:\\a\x01" "b";
    QTest::newRow("blank drive") << " :\\Unreal";
}

void TestWinPath::refuses()
{
    QFETCH(QString, path);
    // Any exception type other than PlatformError, or none at all, fails the row.
    QVERIFY_THROWS_EXCEPTION(PlatformError, parseWinPath(path));
}

void TestWinPath::extendsAKnownPath_data()
{
    QTest::addColumn<QString>("known");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("extended"); // false: the text must be parsed whole

    QTest::newRow("child") << "C:\\Games\\" << "C:\\Games\\Maps\\" << true;
    QTest::newRow("sibling of a deep folder") << "C:\\Games\\Old\\Deep\\" << "C:\\Games\\Maps\\" << true;
    QTest::newRow("the same folder, lower-case drive") << "C:\\Games" << "c:\\Games\\" << true;
    QTest::newRow("no trailing separator") << "C:\\Games\\" << "C:\\Games\\Maps" << true;
    // The text's own case wins: the check below compares against the parse of the text, so the
    // extended components read "GAMES".
    QTest::newRow("case of a shared folder differs") << "C:\\Games\\" << "C:\\GAMES\\Maps\\" << true;
    QTest::newRow("other drive") << "C:\\Games\\" << "D:\\Games\\" << false;
    // Text that would need cleaning up (slashes, doubled separators, "..", bad characters) is not
    // extended; the caller must parse it whole.
    QTest::newRow("forward slash") << "C:\\Games\\" << "C:\\Games/Maps\\" << false;
    QTest::newRow("doubled separator") << "C:\\Games\\" << "C:\\Games\\\\Maps\\" << false;
    QTest::newRow("dot-dot") << "C:\\Games\\" << "C:\\Games\\..\\Maps\\" << false;
    QTest::newRow("forbidden character") << "C:\\Games\\" << "C:\\Games\\a|b\\" << false;
    QTest::newRow("malformed") << "C:\\Games\\" << "C::\\Games\\" << false;
}

void TestWinPath::extendsAKnownPath()
{
    QFETCH(QString, known);
    QFETCH(QString, text);
    QFETCH(bool, extended);
    WinPath path = parseWinPath(known);
    QCOMPARE(extendWinPath(path, text), extended);
    // An extended path must equal a fresh parse of the text; otherwise the known path must be
    // untouched.
    const WinPath expected = extended ? parseWinPath(text) : parseWinPath(known);
    QCOMPARE(path.drive, expected.drive);
    QCOMPARE(path.components, expected.components); // as it was when not extended
}

// No QApplication is created, since the parser needs no GUI.
QTEST_APPLESS_MAIN(TestWinPath)
#include "tst_winpath.moc"
