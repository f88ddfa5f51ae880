/*
 * Widget tests for map tips in FileListView: the MapTip shown when the pointer rests on a row or
 * the keyboard moves, the screen-reader descriptions from MapListModel, and the reading and
 * caching done by MapInfoStore. init builds a TestTree holding one real map, a copy whose title
 * looks like markup, and a file that is no map, and exposes it as drive C through FileSystem.
 * cleanup destroys them in reverse order. Maps are read on helper threads, so tests call
 * waitForReads and then process events before they look at a tip or a description.
 */
#include "mapfixture.h"
#include "platform/files/filesystem.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/maplistmodel.h"
#include "platform/qt/maptip.h"
#include "testtree.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include <utime.h>

namespace {

// The real map with its title changed in place to one that looks like markup.
QByteArray mapTitled(const QByteArray &sameLengthTitle)
{
    // The replacement must have the same byte length, 11 here like "City Street", so the file
    // keeps its size and layout.
    QByteArray bytes = realMap();
    bytes.replace(QByteArray("\x0c" "City Street", 12), QByteArray(QByteArray("\x0c") + sameLengthTitle));
    return bytes;
}

QString line(const MapTip *tip, const char *name)
{
    // A label that is missing or hidden yields an empty string, so hidden lines compare as empty.
    const auto *label = tip->findChild<QLabel *>(QLatin1StringView(name));
    return label && label->isVisibleTo(tip) ? label->text() : QString();
}

} // namespace

class TestMapTips : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pointerOnAMapShowsItsTip_data();
    void pointerOnAMapShowsItsTip();
    void pointerBesideTheMapsShowsNoMapTip();
    void keyboardMovesShowTheTipAtTheRow();
    void rowsDescribeTheirMapsToScreenReaders();
    void onlyTheMapsInSightAreRead();
    void mapsAreKeptByPathSizeAndTime();
    void longLinesAreElided();
    void aMapThatWillNotLoadSaysSo();

private:
    void showList();
    const MapTip *tipAt(int row);

    // The view holds on to the FileSystem, so cleanup releases the view first, then the file
    // system, then the tree.
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<FileSystem> m_fileSystem;
    std::unique_ptr<FileListView> m_view;
};

void TestMapTips::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->file(QStringLiteral("Maps/SCR-CityStreet.unr"), realMap());
    m_tree->file(QStringLiteral("Maps/Markup.unr"), mapTitled("<b>C</b>ity"));
    m_tree->file(QStringLiteral("Maps/Broken.unr"), "not a map at all");
    DriveTable drives;
    drives.setDrive(u'C', m_tree->path());
    m_fileSystem = std::make_unique<FileSystem>(drives);
    m_view = std::make_unique<FileListView>(*m_fileSystem);
}

void TestMapTips::cleanup()
{
    m_view.reset();
    m_fileSystem.reset();
    m_tree.reset();
}

void TestMapTips::showList()
{
    // 120 pixels fit the three rows and leave room below them.
    m_view->resize(200, 120);
    m_view->setPath(QStringLiteral("C:\\Maps"));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// Rests the pointer on the row, as the window system tells it, and waits for the map's read.
const MapTip *TestMapTips::tipAt(int row)
{
    const QPoint at = m_view->visualRect(m_view->model()->index(row, 0)).center();
    // The help event carries both the local and the global position, as one from the window system
    // would.
    QHelpEvent rest(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(m_view->viewport(), &rest);
    m_view->mapInfo().waitForReads();
    // Events are processed after the wait so the store's ready notice reaches the view.
    QCoreApplication::processEvents();
    return m_view->shownTip();
}

void TestMapTips::pointerOnAMapShowsItsTip_data()
{
    // Rows are sorted by name.
    QTest::addColumn<int>("row"); // Broken, Markup, SCR-CityStreet
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("noInformation");
    QTest::addColumn<bool>("picture");

    QTest::newRow("the real map") << 2 << "City Street" << "by Kenneth \"Shrimp\" Watson" << "" << true;
    QTest::newRow("markup in a title shows as written") << 1 << "<b>C</b>ity" << "by Kenneth \"Shrimp\" Watson" << "" << true;
    // A file that is no map shows its file name as the title, says "No map information" and has no
    // picture.
    QTest::newRow("a file that is no map") << 0 << "Broken.unr" << "" << "No map information" << false;
}

void TestMapTips::pointerOnAMapShowsItsTip()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, noInformation);
    QFETCH(bool, picture);
    showList();
    const MapTip *tip = tipAt(row);
    QVERIFY(tip);
    QCOMPARE(line(tip, "mapTipTitle"), title);
    // Plain text format makes the markup title appear as written instead of being rendered.
    QCOMPARE(tip->findChild<QLabel *>(QStringLiteral("mapTipTitle"))->textFormat(), Qt::PlainText);
    QCOMPARE(line(tip, "mapTipAuthor"), author);
    QCOMPARE(line(tip, "mapTipPlayers"), QString()); // the real map sets no ideal player count
    QCOMPARE(line(tip, "mapTipNoInformation"), noInformation);
    const auto *shot = tip->findChild<QLabel *>(QStringLiteral("mapTipPicture"));
    QCOMPARE(shot->isVisibleTo(tip), picture);
    if (picture) {
        // Drawn for the screen's density: 128 logical pixels, as many device pixels as it has.
        const QPixmap pixmap = shot->pixmap();
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(MapTip::pictureSide, MapTip::pictureSide));
        // At a device pixel ratio of 2.0, for example, the 128-pixel side is drawn 256 device
        // pixels wide.
        QCOMPARE(pixmap.width(), qRound(MapTip::pictureSide * m_view->devicePixelRatioF()));
    }
    // The pointer leaving the list takes the tip away.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_view->viewport(), &leave);
    QVERIFY(!m_view->shownTip());
}

void TestMapTips::pointerBesideTheMapsShowsNoMapTip()
{
    showList();
    QVERIFY(tipAt(0));
    // Two pixels above the bottom edge of the viewport, below the last row.
    const QPoint below(5, m_view->viewport()->height() - 2); // three rows leave room below
    QVERIFY(!m_view->indexAt(below).isValid());
    QHelpEvent rest(QEvent::ToolTip, below, m_view->viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(m_view->viewport(), &rest);
    QVERIFY(!m_view->shownTip());
    QCOMPARE(m_view->toolTip(), QString()); // the view's own tool tip is the window's to set
}

void TestMapTips::keyboardMovesShowTheTipAtTheRow()
{
    showList();
    m_view->setFocus();
    m_view->setCurrentIndex(m_view->model()->index(0, 0));
    // Setting the current index from code shows no tip; only a key press does.
    QVERIFY(!m_view->shownTip()); // a move by the program or a click shows none
    QTest::keyClick(m_view.get(), Qt::Key_End);
    m_view->mapInfo().waitForReads();
    QTRY_VERIFY(m_view->shownTip());
    QTRY_COMPARE(line(m_view->shownTip(), "mapTipTitle"), QStringLiteral("City Street"));
    const QRect row = m_view->visualRect(m_view->currentIndex());
    const QPoint rowBottom = m_view->viewport()->mapToGlobal(row.bottomLeft());
    // The tip appears within 40 pixels of the row's bottom edge.
    QVERIFY(qAbs(m_view->shownTip()->geometry().top() - rowBottom.y()) < 40);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    m_view->mapInfo().waitForReads();
    QTRY_COMPARE(line(m_view->shownTip(), "mapTipTitle"), QStringLiteral("<b>C</b>ity"));
    m_view->clearFocus();
    // Losing focus takes the tip away.
    QVERIFY(!m_view->shownTip());
}

void TestMapTips::rowsDescribeTheirMapsToScreenReaders()
{
    showList();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view.get());
    QVERIFY(list);
    const auto description = [&](int row) {
        return list->child(row)->text(QAccessible::Description);
    };
    for (int row = 0; row < 3; ++row)
        description(row); // the first asking starts the read
    m_view->mapInfo().waitForReads();
    QCoreApplication::processEvents();
    QCOMPARE(description(2), QStringLiteral("City Street, by Kenneth \"Shrimp\" Watson"));
    QCOMPARE(description(1), QStringLiteral("<b>C</b>ity, by Kenneth \"Shrimp\" Watson"));
    // The file that is no map has an empty description.
    QCOMPARE(description(0), QString());
    QCOMPARE(list->child(2)->text(QAccessible::Name), QStringLiteral("SCR-CityStreet.unr")); // the row's name stands

    MapInfo counted;
    counted.title = QStringLiteral("Deck");
    counted.idealPlayerCount = QStringLiteral("4-10");
    // With an ideal player count, the description is the title followed by ", N players"; no
    // author was set, so none appears.
    QCOMPARE(MapListModel::description(counted), QStringLiteral("Deck, 4-10 players"));
}

void TestMapTips::onlyTheMapsInSightAreRead()
{
    for (int i = 0; i < 60; ++i)
        m_tree->file(QStringLiteral("Many/M%1.unr").arg(i, 2, 10, QLatin1Char('0')), realMap());
    // At 60 pixels high only a few of the 60 rows can be seen.
    m_view->resize(200, 60);
    m_view->setPath(QStringLiteral("C:\\Many"));
    // The store tells of a read on its helper's thread; the reads are listed on this one, which
    // looks at them while the helpers go on reading.
    QList<QByteArray> reads;
    QObject listing;
    // ready is emitted on a helper thread. The queued connection runs the lambda on this thread,
    // so reads is only ever touched here.
    connect(&m_view->mapInfo(), &MapInfoStore::ready, &listing, [&reads](const QByteArray &hostPath) { reads.append(hostPath); },
            Qt::QueuedConnection);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_VERIFY(reads.count() > 0);
    m_view->mapInfo().waitForReads();
    QCoreApplication::processEvents();
    const auto readNames = [&] {
        QSet<QByteArray> names;
        for (const QByteArray &read : std::as_const(reads))
            names.insert(read.split('/').last());
        return names;
    };
    // Only the rows in sight are read, never all 60.
    QVERIFY2(reads.count() <= 6, qPrintable(QString::number(reads.count())));
    QVERIFY(readNames().contains("M00.unr"));
    QVERIFY(!readNames().contains("M59.unr"));
    // Scrolling to the bottom brings M59 into sight and has it read, while the total stays small.
    m_view->scrollToBottom();
    QTRY_VERIFY(readNames().contains("M59.unr"));
    QVERIFY(reads.count() <= 12);
}

void TestMapTips::mapsAreKeptByPathSizeAndTime()
{
    MapInfoStore store;
    QSignalSpy reads(&store, &MapInfoStore::ready);
    const QByteArray path = QFile::encodeName(m_tree->path(QStringLiteral("Maps/Markup.unr")));
    // find returns nothing until the map has been requested and read.
    QVERIFY(!store.find(path));
    store.request(path);
    store.waitForReads();
    QCOMPARE(store.find(path)->title, QStringLiteral("<b>C</b>ity"));
    QVERIFY(!store.find(path)->screenshot.isNull());
    store.request(path);
    store.waitForReads();
    // A second request for an unchanged file does not read it again.
    QCOMPARE(reads.count(), 1); // unchanged: not read again

    m_tree->file(QStringLiteral("Maps/Markup.unr"), mapTitled("Town Square"));
    // The new title has the same length, so the size stays the same; only the modification time,
    // set here to a later value, shows that the file changed.
    const struct utimbuf later {2000000000, 2000000000};
    QCOMPARE(::utime(path.constData(), &later), 0);
    store.request(path);
    store.waitForReads();
    QCOMPARE(reads.count(), 2);
    QCOMPARE(store.find(path)->title, QStringLiteral("Town Square"));
}

// The store's check tells what would keep the real map from loading: its tip says so, and its
// row's description; the other maps say nothing of it.
void TestMapTips::aMapThatWillNotLoadSaysSo()
{
    // A mutex guards the list because the store's two readers call the check at the same time.
    QList<QByteArray> checked; // by the store's two readers at once
    QMutex checking;
    m_view->mapInfo().setLoadCheck([&](const QByteArray &hostPath, const PackageNeeds &needs) {
        QMutexLocker lock(&checking);
        checked.append(hostPath);
        const bool needsEngine = needs.packages.startsWith("Engine\n");
        // A reason is returned only for the real map, and only when its needed packages start with
        // Engine, so the test also confirms that the package needs reach the check.
        return hostPath.endsWith("SCR-CityStreet.unr") && needsEngine ? QStringLiteral("needs Botpack (needed by MonsterHunt)") : QString();
    });
    showList();
    // The tip line puts "Will not load: " in front of the reason.
    QCOMPARE(line(tipAt(2), "mapTipWillNotLoad"), QStringLiteral("Will not load: needs Botpack (needed by MonsterHunt)"));
    QCOMPARE(line(tipAt(1), "mapTipWillNotLoad"), QString());
    QCOMPARE(line(tipAt(0), "mapTipWillNotLoad"), QString());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view.get());
    // The description adds ", will not load: " and the reason after the title and author.
    QCOMPARE(list->child(2)->text(QAccessible::Description),
             QStringLiteral("City Street, by Kenneth \"Shrimp\" Watson, will not load: needs Botpack (needed by MonsterHunt)"));
    QCOMPARE(list->child(1)->text(QAccessible::Description), QStringLiteral("<b>C</b>ity, by Kenneth \"Shrimp\" Watson"));
    QVERIFY(!checked.contains(QByteArray())); // each map by its path; the broken one is never checked
    // A file that cannot be read as a map never reaches the load check.
    QVERIFY(std::none_of(checked.begin(), checked.end(), [](const QByteArray &path) { return path.endsWith("Broken.unr"); }));
}

// A map's texts come cut to a few hundred characters; the tip shows them within its width.
void TestMapTips::longLinesAreElided()
{
    MapInfo info;
    info.readable = true;
    info.title = QString(256, u'W') + QChar(0x2026);
    info.author = QString(256, u'M');
    info.enterText = QString(1024, u'e');
    // A tip without a parent, shown at the origin.
    MapTip tip(nullptr);
    tip.showFor(QStringLiteral("Long.unr"), info, QPoint(0, 0));
    // The tip stays under 600 pixels wide even with a 1024-character enter text.
    QVERIFY2(tip.width() < 600, qPrintable(QString::number(tip.width())));
    QVERIFY(line(&tip, "mapTipTitle").startsWith(u"WWW"));
    QVERIFY(line(&tip, "mapTipTitle").endsWith(QChar(0x2026)));
    QVERIFY(line(&tip, "mapTipAuthor").startsWith(u"by MMM"));
    // The author line is cut to under 100 characters.
    QVERIFY(line(&tip, "mapTipAuthor").size() < 100);
}

// The tests create widgets, so they need a full application rather than a GUI-less one.
QTEST_MAIN(TestMapTips)
#include "tst_maptips.moc"
