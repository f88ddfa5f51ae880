#include "ui/downloadinstall.h"
#include "downloadwriter.h"
#include "modalhelper.h"
#include "testtree.h"
#include "platform/files/drivetable.h"
#include "platform/games/installations.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtplatform.h"
#include "ui/form1.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

std::unique_ptr<QMimeData> carrying(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// Runs the action on the box that tells the install's end, whatever boxes open before it.
void whenToldOfTheInstall(const std::function<void(QMessageBox *)> &action)
{
    whenModalOpens([action](QWidget *open) {
        if (auto *box = qobject_cast<QMessageBox *>(open))
            action(box);
        else
            QTimer::singleShot(10, [action] { whenToldOfTheInstall(action); });
    });
}

// The main window on a Wine installation at C:\Unreal whose settings say where the game looks,
// and a folder of downloads beside it.
struct WindowFixture
{
    WindowFixture()
    {
        tree.file(QStringLiteral("drive_c/Unreal/System/Unreal.exe"));
        tree.file(QStringLiteral("drive_c/Unreal/System/Unreal.ini"),
                  "[Core.System]\r\nPaths[0]=..\\Maps\\*.unr\r\nPaths[1]=..\\Textures\\*.utx\r\n");
        tree.file(QStringLiteral("drive_c/Unreal/Maps/DM-Deck.unr"));
        tree.folder(QStringLiteral("drive_c/Unreal/Textures"));
        tree.link(QStringLiteral("dosdevices/c:"), QStringLiteral("../drive_c"));
        Installation game;
        game.gameFolder = HostPath(tree.path(QStringLiteral("drive_c/Unreal")).toUtf8());
        game.mapsFolder = game.gameFolder / "Maps";
        game.prefix = HostPath(tree.path().toUtf8());
        platform = std::make_unique<QtPlatform>(*DriveTable::fromWinePrefix(tree.path()), QList<Installation>{game}, HostEnvironment());
        form = std::make_unique<Form1>(*platform);
        form->load();
        form->show();
        list = &form->controlAs<FileListView>(QStringLiteral("File1"));
    }

    QString download(const QString &name) const
    {
        tree.file(QStringLiteral("downloads/") + name, name.toUtf8());
        return tree.path(QStringLiteral("downloads/") + name);
    }

    // A pack of 300 texture packages of 160 KB that do not compress: long enough to install
    // that its progress shows and a cancel comes in time.
    QString largePack() const
    {
        QRandomGenerator random(31);
        DownloadEntries entries;
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes(160 * 1024, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            entries.append(file("Pack" + QByteArray::number(i) + ".utx", bytes));
        }
        tree.file(QStringLiteral("downloads/Pack.zip"), archiveOf(ArchiveFormat::Zip, entries));
        return tree.path(QStringLiteral("downloads/Pack.zip"));
    }

    // Every entry of the game folder with its size and hash.
    QStringList listing() const
    {
        QStringList entries;
        QDirIterator it(tree.path(QStringLiteral("drive_c")), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            QFile file(entry);
            const QByteArray hash = file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                                                                  : QByteArray("folder");
            entries << entry + u' ' + QString::fromLatin1(hash);
        }
        entries.sort();
        return entries;
    }

    // As a drag does: it enters the window, then drops.
    bool drop(const QString &download) const
    {
        const auto data = carrying({QUrl::fromLocalFile(download)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &event);
        return event.isAccepted();
    }

    // Drops the download and returns what the closing box tells, answering it.
    QString dropAndHear(const QString &download) const
    {
        QString told;
        whenToldOfTheInstall([&told](QMessageBox *box) {
            told = box->text();
            box->accept();
        });
        if (!drop(download))
            return QStringLiteral("(the drop was refused)");
        QDeadlineTimer deadline(20000);
        while (told.isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        return told;
    }

    // The entries of the map list's menu on the map, choosing the one named, if any.
    QStringList menuOn(const QString &map, const QString &choice = {}) const
    {
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, map, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return {QStringLiteral("(no such map)")};
        list->setCurrentIndex(found.first());
        QStringList entries;
        whenModalOpens([&](QWidget *open) {
            auto *menu = qobject_cast<QMenu *>(open);
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                entries << action->text();
                if (action->text() == choice)
                    chosen = action;
            }
            // As the player chooses: the menu closes, then the entry acts.
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        }, true);
        emit list->customContextMenuRequested(list->visualRect(found.first()).center());
        return entries;
    }

    bool listed(const QString &name) const
    {
        return !list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty();
    }

    TestTree tree;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Form1> form;
    FileListView *list = nullptr;
};


bool dragIsTaken(QWidget &form, const QMimeData &data)
{
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    return enter.isAccepted();
}

} // namespace

class TestDownloadInstall : public QObject
{
    Q_OBJECT
private slots:
    // The installs' journals go to a folder of the test's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }
    void dropsAreTakenOnlyOfLocalFilesAndNotDuringASearch();
    void droppedFilesAreInstalledToldAndListed();
    void droppedNamesKeepTheirBytes();
    void installsOffTheWindowsThreadWithProgress();
    void cancelTakesBackEverything();
    void listMenuRemovesAnInstalledDownload();

private:
    QTemporaryDir m_data;
};

void TestDownloadInstall::dropsAreTakenOnlyOfLocalFilesAndNotDuringASearch()
{
    WindowFixture fixture;
    const auto local = carrying({QUrl::fromLocalFile(fixture.download(QStringLiteral("DM-New.unr")))});
    const auto remote = carrying({QUrl(QStringLiteral("https://example.org/DM-New.zip"))});
    QVERIFY(dragIsTaken(*fixture.form, *local));
    QVERIFY(!dragIsTaken(*fixture.form, *remote));
    fixture.platform->searchBegins(QStringLiteral("*"));
    QVERIFY(!dragIsTaken(*fixture.form, *local));
    fixture.platform->searchEnds();
    QVERIFY(dragIsTaken(*fixture.form, *local));
}

// A drop of many files: the box, with the window out of sight, tells the first of them and
// counts the rest, and the map list then shows the new map.
void TestDownloadInstall::droppedFilesAreInstalledToldAndListed()
{
    WindowFixture fixture;
    QList<QUrl> urls{QUrl::fromLocalFile(fixture.download(QStringLiteral("DM-New.unr")))};
    for (int i = 0; i < 35; ++i)
        urls << QUrl::fromLocalFile(fixture.download(QStringLiteral("Pack%1.utx").arg(i, 2, 10, QLatin1Char('0'))));
    QString title, told;
    bool windowHidden = false;
    whenToldOfTheInstall([&](QMessageBox *box) {
        title = box->windowTitle();
        told = box->text();
        windowHidden = !fixture.form->isVisible();
        box->accept();
    });
    const auto data = carrying(urls);
    QVERIFY(dragIsTaken(*fixture.form, *data));
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fixture.form.get(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_VERIFY(!told.isEmpty());
    QCOMPARE(title, QStringLiteral("Install Maps"));
    QVERIFY(windowHidden);
    const QStringList lines = told.split(u'\n');
    QCOMPARE(lines.size(), 30);
    QCOMPARE(lines.first(), QStringLiteral("installed Maps/DM-New.unr"));
    QCOMPARE(lines[28], QStringLiteral("installed Textures/Pack27.utx"));
    QCOMPARE(lines.last(), QStringLiteral("… and 7 more (tarnwick --install tells each)"));
    QTRY_VERIFY(fixture.form->isVisible());
    QVERIFY(fixture.listed(QStringLiteral("DM-New.unr")));
    QVERIFY(QFile::exists(fixture.tree.path(QStringLiteral("drive_c/Unreal/Textures/Pack34.utx"))));
}

// A file manager hands a folder named in Latin-1 over as its escaped bytes.
void TestDownloadInstall::droppedNamesKeepTheirBytes()
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 "# dropped\r\nfile:///downloads/Caf%E9.zip\r\nfile:///downloads/DM-%C3%9Cber.zip\r\nhttps://example.org/x.zip\r\n");
    QList<QByteArray> files;
    for (const HostPath &file : DownloadInstall::filesOf(data))
        files << file.bytes();
    QCOMPARE(files, (QList<QByteArray>{"/downloads/Caf\xE9.zip", "/downloads/DM-\xC3\x9C" "ber.zip"}));
}

// The install runs beside the window's thread, which keeps turning its event loop, while the box
// "Installing NAME" shows the bar moving; the window is out of sight until the closing box.
void TestDownloadInstall::installsOffTheWindowsThreadWithProgress()
{
    WindowFixture fixture;
    const QString pack = fixture.largePack();
    QString title;
    QList<int> values;
    bool windowHidden = false;
    int turns = 0;
    QTimer turning;
    turning.setInterval(1);
    QObject::connect(&turning, &QTimer::timeout, [&] {
        ++turns;
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()); box && !qobject_cast<QMessageBox *>(box)) {
            title = box->windowTitle();
            windowHidden = !fixture.form->isVisible();
            if (const int value = box->findChild<QProgressBar *>()->value(); values.isEmpty() || values.last() != value)
                values << value;
        }
    });
    turning.start();
    const QString told = fixture.dropAndHear(pack);
    QCOMPARE(title, QStringLiteral("Installing Pack.zip"));
    QVERIFY(windowHidden);
    QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(turns > values.size());
    QCOMPARE(told.split(u'\n').first(), QStringLiteral("installed Textures/Pack0.utx"));
    QVERIFY(QFile::exists(fixture.tree.path(QStringLiteral("drive_c/Unreal/Textures/Pack299.utx"))));
    QTRY_VERIFY(fixture.form->isVisible());
}

// Cancel as soon as the box opens: the game folder is as it was, byte for byte, and the closing
// box says so.
void TestDownloadInstall::cancelTakesBackEverything()
{
    WindowFixture fixture;
    const QString pack = fixture.largePack();
    const QStringList before = fixture.listing();
    whenModalOpens([](QWidget *open) {
        for (QPushButton *button : open->findChildren<QPushButton *>()) {
            if (button->text() == u"Cancel")
                button->click();
        }
    });
    QCOMPARE(fixture.dropAndHear(pack),
             QStringLiteral("skipped Pack.zip: the install was cancelled\nskipped Pack.zip: nothing of it was installed"));
    QCOMPARE(fixture.listing(), before);
}

// "Remove…" is offered on a map a download placed, and only there; Yes in the box that names
// the download and its files removes them, and the installation is as before the drop.
void TestDownloadInstall::listMenuRemovesAnInstalledDownload()
{
    WindowFixture fixture;
    const QStringList before = fixture.listing();
    fixture.tree.file(QStringLiteral("downloads/New.zip"),
                      archiveOf(ArchiveFormat::Zip, {file("DM-New.unr", "new"), file("ReadMe.txt", "read me")}));
    QCOMPARE(fixture.dropAndHear(fixture.tree.path(QStringLiteral("downloads/New.zip"))),
             QStringLiteral("installed Maps/DM-New.unr\ninstalled Help/ReadMe.txt"));
    QTRY_VERIFY(fixture.listed(QStringLiteral("DM-New.unr")));
    QCOMPARE(fixture.menuOn(QStringLiteral("DM-Deck.unr")), (QStringList{"Play", "Play with Options\u2026", "Find Map\u2026"}));

    QString question, told;
    bool windowHidden = false;
    whenModalOpens([&](QWidget *open) {
        auto *box = qobject_cast<QMessageBox *>(open);
        question = box->text();
        windowHidden = !fixture.form->isVisible();
        whenModalOpens([&told](QWidget *next) {
            told = qobject_cast<QMessageBox *>(next)->text();
            qobject_cast<QMessageBox *>(next)->accept();
        });
        box->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(fixture.menuOn(QStringLiteral("DM-New.unr"), QStringLiteral("Remove\u2026")),
             (QStringList{"Play", "Play with Options\u2026", "Find Map\u2026", "Remove\u2026"}));
    QTRY_VERIFY2(!told.isEmpty(), qPrintable(question));
    QVERIFY(question.startsWith(QStringLiteral("Remove New.zip, installed ")));
    QVERIFY(question.contains(QStringLiteral("Maps/DM-New.unr\nHelp/ReadMe.txt")));
    QVERIFY(windowHidden);
    QCOMPARE(told, QStringLiteral("removed Maps/DM-New.unr\nremoved Help/ReadMe.txt"));
    QTRY_VERIFY(fixture.form->isVisible());
    QVERIFY(!fixture.listed(QStringLiteral("DM-New.unr")));
    QCOMPARE(fixture.listing(), before);
}

QTEST_MAIN(TestDownloadInstall)
#include "tst_downloadinstall.moc"
