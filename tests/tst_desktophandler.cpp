#include "platform/games/desktophandler.h"
#include "testtree.h"

#include <QTest>

// The desktop's handlers as GIO reads them from a made-up home: the desktop entry that
// mimeapps.list names for each scheme.
class TestDesktopHandler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void handlerOfEachScheme_data();
    void handlerOfEachScheme();

private:
    TestTree m_home;
};

void TestDesktopHandler::initTestCase()
{
    // GIO passes over an entry whose program is not there.
    m_home.file("game/unreal-bin-amd64", "#!/bin/sh\n");
    QFile::setPermissions(m_home.path("game/unreal-bin-amd64"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    m_home.file("data/applications/unreal-gold.desktop",
                "[Desktop Entry]\nType=Application\nName=Unreal\nExec=" + QFile::encodeName(m_home.path("game/unreal-bin-amd64"))
                    + " %u\nMimeType=x-scheme-handler/unreal;\n");
    m_home.file("data/applications/web.desktop",
                "[Desktop Entry]\nType=Application\nName=Web\nExec=/bin/true %u\n"
                "MimeType=x-scheme-handler/http;\n");
    m_home.file("config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/unreal=unreal-gold.desktop\n"
                "x-scheme-handler/http=web.desktop\n");
    // Set before GIO's first look: it reads the desktop's folders once.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path("data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home.path("nothing")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path("config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home.path("nothing")));
    qputenv("XDG_CURRENT_DESKTOP", "");
}

void TestDesktopHandler::handlerOfEachScheme_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("command");

    QTest::newRow("unreal") << "unreal" << m_home.path("game/unreal-bin-amd64") + " %u";
    QTest::newRow("web") << "http" << "/bin/true %u";
    QTest::newRow("none") << "tarnwick-nothing" << "";
}

void TestDesktopHandler::handlerOfEachScheme()
{
    QFETCH(QString, scheme);
    QFETCH(QString, command);
    QCOMPARE(desktopHandlerFor(scheme), command);
}

QTEST_GUILESS_MAIN(TestDesktopHandler)
#include "tst_desktophandler.moc"
