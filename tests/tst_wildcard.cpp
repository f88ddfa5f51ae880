#include "wildcard.h"

#include <QTest>

class TestWildcard : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void anyTextIsSafe_data();
    void anyTextIsSafe();
};

void TestWildcard::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("star matches all") << "*.unr" << "DM-Deck16.unr" << true;
    QTest::newRow("capitals match lower-case pattern") << "dm*.unr" << "DM-Tundra.UNR" << true;
    QTest::newRow("prefix required") << "dm*.unr" << "xdm-a.unr" << false;
    QTest::newRow("star may be empty") << "dm*.unr" << "dm.unr" << true;
    QTest::newRow("other extension") << "*.unr" << "map.unrx" << false;
    QTest::newRow("extension needed") << "*.unr" << "unr" << false;
    QTest::newRow("question mark one char") << "d?.unr" << "dk.unr" << true;
    QTest::newRow("question mark not zero chars") << "d?.unr" << "d.unr" << false;
    QTest::newRow("real prefix") << "real*.unr" << "Real-Tidehold.unr" << true;
    QTest::newRow("backtracking") << "*a*b" << "xxaxxbxxb" << true;
    QTest::newRow("backtracking fails") << "*a*b" << "xxaxxbxxc" << false;
    QTest::newRow("no extension: plain") << "*." << "README" << true;
    QTest::newRow("no extension: dotted") << "*." << "old.maps" << false;
    QTest::newRow("no extension: trailing dot name") << "*." << "name." << false;
    QTest::newRow("no extension: prefixed") << "sys*." << "System" << true;
    QTest::newRow("prefix and suffix may not overlap") << "ab*ba" << "aba" << false;
    QTest::newRow("empty pattern, empty name") << "" << "" << true;
    QTest::newRow("empty pattern") << "" << "a" << false;
    QTest::newRow("exact name ignoring case") << "unreal.exe" << "Unreal.EXE" << true;
    QTest::newRow("accented letters fold") << QString::fromUtf8("ÉTÉ*.unr") << QString::fromUtf8("été-1.unr") << true;
}

void TestWildcard::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(wildcardMatch(pattern, name), expected);
}

void TestWildcard::anyTextIsSafe_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");

    QTest::newRow("many stars") << QString(5000, u'*') + u'x' << QString(5000, u'a');
    QTest::newRow("control characters") << QStringLiteral("\x01*\x7f?") << QStringLiteral("\x01\x02\x7f\x03");
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'*' << QString(QChar(0xDC00));
    QTest::newRow("only dots") << QStringLiteral("...") << QStringLiteral("..");
}

void TestWildcard::anyTextIsSafe()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    // Terminates and answers consistently for text of any shape.
    QCOMPARE(wildcardMatch(pattern, name), wildcardMatch(pattern, name));
    QVERIFY(wildcardMatch(QStringLiteral("*"), name));
}

QTEST_APPLESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
