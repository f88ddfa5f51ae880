#include "platformerror.h"
#include "winpath.h"

#include <QTest>

class TestWinPath : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
};

void TestWinPath::parses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("text");

    QTest::newRow("root") << "C:\\" << "C" << QStringList() << "C:\\";
    QTest::newRow("bare drive") << "d:" << "D" << QStringList() << "d:\\";
    QTest::newRow("folders") << "C:\\Unreal\\Maps" << "C" << QStringList{"Unreal", "Maps"} << "C:\\Unreal\\Maps";
    QTest::newRow("trailing separator") << "e:\\Games\\" << "E" << QStringList{"Games"} << "e:\\Games";
    QTest::newRow("forward slashes") << "C:/Unreal/Maps" << "C" << QStringList{"Unreal", "Maps"} << "C:\\Unreal\\Maps";
    QTest::newRow("doubled separators") << "C:\\\\a\\\\b" << "C" << QStringList{"a", "b"} << "C:\\a\\b";
    QTest::newRow("dot and dot-dot") << "C:\\a\\.\\b\\..\\c" << "C" << QStringList{"a", "c"} << "C:\\a\\c";
    QTest::newRow("dot-dot above root") << "C:\\..\\..\\x" << "C" << QStringList{"x"} << "C:\\x";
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
    QTest::newRow("control character") << "C:\\a\x01" "b";
    QTest::newRow("blank drive") << " :\\Unreal";
}

void TestWinPath::refuses()
{
    QFETCH(QString, path);
    QVERIFY_THROWS_EXCEPTION(PlatformError, parseWinPath(path));
}

QTEST_APPLESS_MAIN(TestWinPath)
#include "tst_winpath.moc"
