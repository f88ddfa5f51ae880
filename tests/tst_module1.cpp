/*
 * Data-driven tests for two functions of module1. FileExists is checked against a FakePlatform
 * whose tree holds the same executable on drives C and D, and whose drive E is marked not ready.
 * ScreenResolution is checked against screen sizes given in twips, with a twips-per-pixel ratio
 * for each axis. Each _data method adds rows that the matching test fetches by column name, so the
 * names and types must stay in step.
 */
#include "fakeplatform.h"
#include "core/module1.h"

#include <QTest>

class TestModule1 : public QObject
{
    Q_OBJECT
private slots:
    void fileExists_data();
    void fileExists();
    void screenResolution_data();
    void screenResolution();
};

void TestModule1::fileExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");

    // A found file is expected as -1 and anything else as 0. The tree holds this path in mixed
    // case, so the lookup must ignore case.
    QTest::newRow("game at its default place, lower case") << "C:\\unreal\\system\\unreal.exe" << -1;
    QTest::newRow("typed drive") << "d:\\Unreal\\System\\Unreal.exe" << -1;
    // This folder exists as the parent of an added file, yet the result is 0, so only files count.
    QTest::newRow("a folder never counts") << "C:\\Unreal\\System" << 0;
    QTest::newRow("missing file") << "C:\\Unreal\\System\\UnrealEd.exe" << 0;
    QTest::newRow("missing folder") << "C:\\Games\\Unreal.exe" << 0;
    QTest::newRow("missing drive") << "G:\\Unreal\\System\\Unreal.exe" << 0;
    // Drive E is set not ready below, and it is expected to read as absent rather than fail.
    QTest::newRow("drive not ready") << "E:\\Unreal\\System\\Unreal.exe" << 0;
    QTest::newRow("typed D:") << "D::\\Unreal\\System\\Unreal.exe" << 0;
    QTest::newRow("cancelled prompt") << ":\\Unreal\\System\\Unreal.exe" << 0;
    // The pattern matches the one executable added in that folder.
    QTest::newRow("wildcard finds a file") << "C:\\Unreal\\System\\*.exe" << -1;
}

void TestModule1::fileExists()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    // Each row gets a fresh fake, so no row sees another's files.
    FakePlatform platform;
    platform.tree.addFile(QStringLiteral("C:\\Unreal\\System\\Unreal.exe"));
    platform.tree.addFile(QStringLiteral("D:\\Unreal\\System\\Unreal.exe"));
    platform.tree.setNotReady(u'E');
    QCOMPARE(FileExists(platform, path), expected);
}

void TestModule1::screenResolution_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("perPixelX");
    QTest::addColumn<double>("perPixelY");
    QTest::addColumn<QString>("expected");

    // The result is twips divided by twips per pixel: 12000/15 = 800 and 9000/15 = 600.
    QTest::newRow("800x600") << 12000.0 << 9000.0 << 15.0 << 15.0 << "800x600";
    QTest::newRow("1920x1080") << 28800.0 << 16200.0 << 15.0 << 15.0 << "1920x1080";
    QTest::newRow("12 twips per pixel") << 15360.0 << 9216.0 << 12.0 << 12.0 << "1280x768";
    // 12014/15 is about 800.9 and 9029/15 about 601.9, and both are truncated.
    QTest::newRow("remainder dropped") << 12014.0 << 9029.0 << 15.0 << 15.0 << "800x601";
    // Rounding first gives 12000/15 = 800 and 9000/15 = 600. Unrounded, 11999.6/14.6 would be
    // about 821.9.
    QTest::newRow("operands rounded first") << 11999.6 << 8999.5 << 14.6 << 15.2 << "800x600";
}

void TestModule1::screenResolution()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, perPixelX);
    QFETCH(double, perPixelY);
    QFETCH(QString, expected);
    QCOMPARE(ScreenResolution(ScreenMetrics{width, height, perPixelX, perPixelY}), expected);
}

QTEST_GUILESS_MAIN(TestModule1)
#include "tst_module1.moc"
