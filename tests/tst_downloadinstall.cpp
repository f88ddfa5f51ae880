#include "ui/downloadinstall.h"
#include "modalhelper.h"
#include "testtree.h"
#include "platform/files/drivetable.h"
#include "platform/games/installations.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtplatform.h"
#include "ui/form1.h"

#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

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

    bool listed(const QString &name) const
    {
        return !list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty();
    }

    TestTree tree;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Form1> form;
    FileListView *list = nullptr;
};

std::unique_ptr<QMimeData> carrying(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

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
    whenModalOpens([&](QWidget *open) {
        auto *box = qobject_cast<QMessageBox *>(open);
        title = box->windowTitle();
        told = box->text();
        windowHidden = !fixture.form->isVisible();
        box->accept();
    });
    const auto data = carrying(urls);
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

QTEST_MAIN(TestDownloadInstall)
#include "tst_downloadinstall.moc"
