/*
 * Tests file-name wildcard matching, both the free function wildcardMatch and the WildcardPattern
 * class. The rows pin down the rules: letters compare without case, including accented ones; '*'
 * matches any run, even an empty one; '?' matches exactly one character; "*." matches only names
 * with no dot; and an empty pattern matches only an empty name. referenceWildcardMatch serves as
 * the plain statement of these rules, against which seeded pseudo-random patterns and names are
 * checked. matchesHostName matches raw name bytes and may decline to decide; wherever it does
 * decide, it must agree with matching the decoded text.
 */
#include "referencewildcard.h"
#include "platform/files/hostnames.h"
#include "platform/files/wildcard.h"

#include <QTest>

class TestWildcard : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void anyTextIsSafe_data();
    void anyTextIsSafe();
    void agreesWithThePlainRules();
    void hostBytesDecideAsTheirTextWould();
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
    // A trailing dot still counts as an extension, so "*." refuses the name.
    QTest::newRow("no extension: trailing dot name") << "*." << "name." << false;
    QTest::newRow("no extension: prefixed") << "sys*." << "System" << true;
    // "ab" and "ba" cannot share the middle b of "aba".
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

    // The pattern needs an x that the name lacks, with 5000 stars in front; the match must still
    // end and answer false.
    QTest::newRow("many stars") << QString(5000, u'*') + u'x' << QString(5000, u'a');
    QTest::newRow("control characters") << QStringLiteral("\x01*\x7f?") << QStringLiteral("\x01\x02\x7f\x03");
    // Unpaired surrogates, not valid UTF-16 pairs.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'*' << QString(QChar(0xDC00));
    QTest::newRow("only dots") << QStringLiteral("...") << QStringLiteral("..");
}

void TestWildcard::anyTextIsSafe()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    // Terminates, and answers as the plain rules do, for text of any shape.
    QCOMPARE(wildcardMatch(pattern, name), referenceWildcardMatch(pattern, name));
    // A lone "*" must match every name, whatever its shape.
    QVERIFY(wildcardMatch(QStringLiteral("*"), name));
}

// Many patterns and names from a small alphabet that holds every special case: the fast
// paths (a prefix and suffix around one "*", the greedy matcher, "*.") against the rules.
void TestWildcard::agreesWithThePlainRules()
{
    // Both letter cases, the dot, both wildcards, é in both cases, and K with the Kelvin sign,
    // which case-folds to k.
    const QString alphabet = QString::fromUtf8("aAb.*?éÉK\u212A");
    quint32 seed = 7;
    const auto pick = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i) {
            // A linear congruential step from a fixed seed, so every run checks the same cases;
            // the bits above the lowest eight are used because the low bits of such a generator
            // repeat quickly.
            seed = seed * 1664525 + 1013904223;
            text += alphabet[qsizetype((seed >> 8) % quint32(alphabet.size()))];
        }
        return text;
    };
    for (int round = 0; round < 50000; ++round) {
        // Patterns run from 0 to 6 characters and names from 0 to 8, so empty ones are included.
        const QString pattern = pick(round % 7);
        QString name = pick(round % 9);
        // Names cannot hold wildcards, so these are stripped.
        name.remove(u'*').remove(u'?');
        QVERIFY2(wildcardMatch(pattern, name) == referenceWildcardMatch(pattern, name),
                 qPrintable(pattern + QStringLiteral(" / ") + name));
    }
}

// Names matched by their host bytes: wherever the bytes decide, the text would say the same.
// The bytes hold letters that fold onto ASCII ones (the Kelvin sign, the long s), characters
// names cannot hold, bytes that are no UTF-8 and private-use characters spelled out.
void TestWildcard::hostBytesDecideAsTheirTextWould()
{
    const QList<QByteArray> pieces{"a", "A", "k", "K", "s", ".", "u", "nr", "\xe2\x84\xaa" /* Kelvin sign */,
                                   "\xc5\xbf" /* long s */, ":", "\x01", "\xff", "\xee\x80\xba" /* U+F03A */, "\xc3\xa9"};
    const QStringList patterns{"*.unr", "*.", "*", "k*", "*k", "s*.unr", "a?k", "*a*k", "ak", QString::fromUtf8("é*"), ""};
    quint32 seed = 11;
    int decided = 0;
    for (const QString &pattern : patterns) {
        const WildcardPattern wildcard(pattern);
        for (int round = 0; round < 4000; ++round) {
            QByteArray bytes;
            for (int i = 0; i < round % 6 + 1; ++i) {
                seed = seed * 1664525 + 1013904223;
                bytes += pieces[qsizetype((seed >> 8) % quint32(pieces.size()))];
            }
            // Every fifth name ends in ".unr", so patterns ending that way see matches as well as
            // misses.
            if (round % 5 == 0)
                bytes += ".unr";
            const QString text = HostNames::toText(bytes);
            // The second argument tells whether the name has a dot. An empty result means the
            // bytes alone cannot decide, and such names are skipped.
            const auto onBytes = wildcard.matchesHostName(bytes, bytes.contains('.'));
            if (!onBytes)
                continue;
            ++decided;
            QVERIFY2(*onBytes == wildcard.matches(text), qPrintable(pattern + QStringLiteral(" / ") + text));
        }
    }
    // Of the 44000 names tried across the 11 patterns, more than 10000 must be decided on their
    // bytes.
    QVERIFY2(decided > 10000, "the bytes decide most names");
}

QTEST_APPLESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
