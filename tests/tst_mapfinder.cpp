/*
 * Tests the map finder's helpers on five maps built in collection(): parsing player text into
 * ranges, parsing and matching a filter query, ordering by each column, and a random pick among
 * shown rows. FoundMapKeys::of derives each map's keys once. Filter matching uses their searched
 * text, and sortFoundMaps uses them to reorder a list of indices into the maps rather than the
 * maps themselves.
 */
#include "core/mapfinder.h"

#include <QRandomGenerator>
#include <QTest>

class TestMapFinder : public QObject
{
    Q_OBJECT
private slots:
    void playerRanges_data();
    void playerRanges();
    void filter_data();
    void filter();
    void sortByEachColumn_data();
    void sortByEachColumn();
    void randomNeverRepeatsThePickedLast();
};

namespace {

// read is always set, so every map here counts as read; by default a map is no favourite and has
// no load problem.
FoundMap map(const QString &file, const QString &title, const QString &author, const QString &players, bool favourite = false,
             const QString &loadProblem = {})
{
    FoundMap found;
    found.fileName = file;
    found.read = true;
    found.title = title;
    found.author = author;
    found.players = players;
    found.favourite = favourite;
    found.loadProblem = loadProblem;
    return found;
}

// A small collection, as players keep one: names that say little, accents, every form of
// player text.
QList<FoundMap> collection()
{
    // Indices matter below: lastPlayed is set on maps 1 and 3 only, gameType on 0 and 2 only, and
    // map 4 has no title, author or player text.
    QList<FoundMap> maps{
        map("DM-Rt2b.unr", "Return to the Base", "Shrimp", "4-8 Players", true),
        map("CTF-Xyz][.unr", "Xyzzy Fortress", "Cliff", "6"),
        map("DM-Café.unr", "Le Café Noir", "Zoë", "2 to 4", false, "needs Botpack"),
        map("DM-Deck16.unr", "Deck16", "Elliot Cannon", "Up to 16"),
        map("DM-Empty.unr", "", "", ""),
    };
    maps[1].lastPlayed = QDateTime(QDate(2026, 12, 1), QTime(20, 0), Qt::UTC);
    maps[3].lastPlayed = QDateTime(QDate(2026, 12, 10), QTime(20, 0), Qt::UTC);
    maps[0].gameType = QStringLiteral("DeathMatch");
    maps[2].gameType = QStringLiteral("DarkMatch");
    return maps;
}

QStringList filesOf(const QList<int> &indices, const QList<FoundMap> &maps)
{
    QStringList files;
    for (int index : indices)
        files << maps[index].fileName;
    return files;
}

} // namespace

void TestMapFinder::playerRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("least"); // -1: no range
    QTest::addColumn<int>("most");

    QTest::newRow("a range") << "4-8 Players" << 4 << 8;
    QTest::newRow("one number") << "6" << 6 << 6;
    QTest::newRow("words between") << "2 to 4" << 2 << 4;
    // An upper bound alone gives a range starting at 1, and a trailing plus gives 999 as the upper
    // end.
    QTest::newRow("up to") << "Up to 16" << 1 << 16;
    QTest::newRow("and more") << "8+" << 8 << 999;
    // Numbers in the wrong order are swapped, not refused.
    QTest::newRow("backwards") << "12-4" << 4 << 12;
    QTest::newRow("no number") << "lots" << -1 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
}

void TestMapFinder::playerRanges()
{
    QFETCH(QString, text);
    QFETCH(int, least);
    QFETCH(int, most);
    const std::optional<PlayerRange> range = playerRangeOf(text);
    QCOMPARE(range.has_value(), least >= 0);
    if (range)
        QCOMPARE(*range, (PlayerRange{least, most}));
}

void TestMapFinder::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("files");

    const QStringList all{"DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Café.unr", "DM-Deck16.unr", "DM-Empty.unr"};
    QTest::newRow("nothing asked") << "" << all;
    QTest::newRow("an author, any case") << "shrimp" << QStringList{"DM-Rt2b.unr"};
    QTest::newRow("accents ignored") << "cafe zoe" << QStringList{"DM-Café.unr"};
    QTest::newRow("accents typed") << "ZOË" << QStringList{"DM-Café.unr"};
    QTest::newRow("every word must occur") << "deck shrimp" << QStringList();
    QTest::newRow("a file name") << "][" << QStringList{"CTF-Xyz][.unr"};
    // A single number matches each map whose range holds it: 4-8, 6 and 1-16 do, 2-4 does not, and
    // the map with no player text never does.
    QTest::newRow("six players") << "players:6" << QStringList{"DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Deck16.unr"};
    // A range matches on overlap: 2-4 and 1-16 meet 1-3, while 4-8 and 6 do not.
    QTest::newRow("a range of players") << "players:1-3" << QStringList{"DM-Café.unr", "DM-Deck16.unr"};
    // Both terms must hold: the map for 6 players fits the range, but "dm" occurs nowhere in its
    // text.
    QTest::newRow("players and a word") << "players:4-8 dm" << QStringList{"DM-Rt2b.unr", "DM-Café.unr", "DM-Deck16.unr"};
    QTest::newRow("will load") << "loads:yes" << QStringList{"DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Deck16.unr", "DM-Empty.unr"};
    // Only the map with a load problem counts as one that will not load.
    QTest::newRow("will not load") << "loads:no" << QStringList{"DM-Café.unr"};
    QTest::newRow("favourites") << "fav:yes" << QStringList{"DM-Rt2b.unr"};
    // Key names match regardless of case, and a key combines with an ordinary word.
    QTest::newRow("not favourites") << "FAV:no deck" << QStringList{"DM-Deck16.unr"};
    // An unknown key is searched as literal text, which no map holds.
    QTest::newRow("an unknown key is a word") << "size:big" << QStringList();
}

void TestMapFinder::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, files);
    const QList<FoundMap> maps = collection();
    const MapFilter filter = MapFilter::parse(text);
    QStringList found;
    for (const FoundMap &found_ : maps) {
        if (filter.matches(found_, FoundMapKeys::of(found_).searched))
            found << found_.fileName;
    }
    QCOMPARE(found, files);
    // A filter is empty exactly when the typed text is; "size:big" counts as a word, so that
    // filter is not empty.
    QCOMPARE(filter.isEmpty(), text.isEmpty());
}

void TestMapFinder::sortByEachColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("file") << "file" << true << QStringList{"CTF-Xyz][.unr", "DM-Café.unr", "DM-Deck16.unr", "DM-Empty.unr", "DM-Rt2b.unr"};
    QTest::newRow("file, reversed") << "file" << false
                                    << QStringList{"DM-Rt2b.unr", "DM-Empty.unr", "DM-Deck16.unr", "DM-Café.unr", "CTF-Xyz][.unr"};
    // Maps without a title go last in both directions, not first when reversed.
    QTest::newRow("title, the untitled last") << "title" << true
                                              << QStringList{"DM-Deck16.unr", "DM-Café.unr", "DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Empty.unr"};
    QTest::newRow("title reversed, the untitled still last")
        << "title" << false << QStringList{"CTF-Xyz][.unr", "DM-Rt2b.unr", "DM-Café.unr", "DM-Deck16.unr", "DM-Empty.unr"};
    QTest::newRow("author") << "author" << true << QStringList{"CTF-Xyz][.unr", "DM-Deck16.unr", "DM-Rt2b.unr", "DM-Café.unr", "DM-Empty.unr"};
    // Ordered by the lower end of each range, 1, 2, 4 and 6, with the map that has no range last.
    QTest::newRow("players") << "players" << true
                             << QStringList{"DM-Deck16.unr", "DM-Café.unr", "DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Empty.unr"};
    QTest::newRow("game type") << "game-type" << true
                               << QStringList{"DM-Café.unr", "DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Deck16.unr", "DM-Empty.unr"};
    // Ties keep file-name order: the four that load come in file order, then the one with a load
    // problem.
    QTest::newRow("loads: those that will first") << "loads" << true
                                                   << QStringList{"CTF-Xyz][.unr", "DM-Deck16.unr", "DM-Empty.unr", "DM-Rt2b.unr", "DM-Café.unr"};
    // The three maps never played follow in ascending file-name order, even though this sort is
    // descending.
    QTest::newRow("last played, newest first") << "last-played" << false
                                               << QStringList{"DM-Deck16.unr", "CTF-Xyz][.unr", "DM-Café.unr", "DM-Empty.unr", "DM-Rt2b.unr"};
    QTest::newRow("favourites first") << "favourite" << true
                                      << QStringList{"DM-Rt2b.unr", "CTF-Xyz][.unr", "DM-Café.unr", "DM-Deck16.unr", "DM-Empty.unr"};
}

void TestMapFinder::sortByEachColumn()
{
    QFETCH(QString, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, files);
    const QList<FoundMap> maps = collection();
    QList<FoundMapKeys> keys;
    QList<int> indices;
    for (int i = 0; i < maps.size(); ++i) {
        keys << FoundMapKeys::of(maps[i]);
        indices << i;
    }
    // Columns are looked up by names such as "game-type" and "last-played", and each row's name
    // must be known.
    const std::optional<FindColumn> chosen = findColumnNamed(column);
    QVERIFY(chosen);
    // Sorts the index list in place; filesOf turns it back into file names for the comparison.
    sortFoundMaps(indices, maps, keys, *chosen, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(filesOf(indices, maps), files);
}

// Among the rows shown, never the one picked last while there is another; the only row when
// there is one, and none when none is shown.
void TestMapFinder::randomNeverRepeatsThePickedLast()
{
    // A fixed seed makes the sequence of picks the same on every run.
    QRandomGenerator random(11);
    const QList<int> shown{3, 7, 9};
    QSet<int> seen;
    int last = -1;
    // 300 picks from three rows: each pick must differ from the one before, and all three rows
    // must turn up.
    for (int i = 0; i < 300; ++i) {
        const int picked = pickAtRandom(shown, last, random);
        QVERIFY(shown.contains(picked));
        QVERIFY(picked != last);
        seen.insert(picked);
        last = picked;
    }
    QCOMPARE(seen.size(), 3);
    // With one row it is returned even though it was picked last; with no rows the result is -1.
    QCOMPARE(pickAtRandom({5}, 5, random), 5);
    QCOMPARE(pickAtRandom({}, 5, random), -1);
}

QTEST_GUILESS_MAIN(TestMapFinder)
#include "tst_mapfinder.moc"
