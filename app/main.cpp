#include "app/commandline.h"
#include "app/hostargument.h"
#include "platform/downloads/installjournal.h"
#include "platform/files/drivetable.h"
#include "platform/games/installations.h"
#include "platform/qt/qtplatform.h"
#include "platform/session/singlewindow.h"
#include "ui/form1.h"

#include <QApplication>
#include <cstdio>
#include <exception>

namespace {

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The window can only stay on top and keep its outline on X11, so a Wayland session runs it
// through XWayland.
void preferX11()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// No exception may unwind through Qt's event loop: one that reaches it is reported, and the
// event counts as not handled.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            qWarning("tarnwick: %s", error.what());
        } catch (...) {
            qWarning("tarnwick: an unknown error");
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;
    if (!hasDisplay()) {
        std::fputs("tarnwick needs a graphical display, and none is set (DISPLAY is empty).\n"
                   "Start it from a desktop session, or under a virtual display: xvfb-run -a tarnwick\n",
                   stderr);
        return 1;
    }
    // An install cut short by a kill or a crash is taken back before anything reads the game.
    for (const QString &line : InstallJournal::rollBackUnfinished(InstallJournal::defaultFolder()))
        std::fprintf(stderr, "tarnwick: %s\n", qUtf8Printable(line));
    const HostEnvironment userEnvironment = HostEnvironment::ofProcess();
    preferX11();
    chooseEventLoop();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    // The main window is hidden while a box is open; that must not end the program. It ends
    // through its own exits, or when the main window is closed.
    QApplication::setQuitOnLastWindowClosed(false);

    // Files the program is opened with, from a file manager, are downloads to install: by the
    // window that runs already, where there is one.
    QList<HostPath> downloads;
    for (const QByteArray &file : filesOfCommandLine(argc, argv))
        downloads.append(hostPathOfArgument(file));
    const std::optional<HostPath> socket = SingleWindow::socketFor(userEnvironment);
    SingleWindow single(socket.value_or(HostPath()));
    if (socket && !single.claim()) {
        if (SingleWindow::handOver(*socket, downloads, std::chrono::seconds(10)))
            return 0;
        std::fputs("tarnwick: the window that runs did not answer; this one opens alone\n", stderr);
    }

    // The one answer to which installation a folder belongs to, for everything the window does.
    QList<Installation> found = InstallationFinder(userEnvironment).find();
    const DriveTable drives = DriveTable::fromEnvironment(firstPrefix(found));
    QtPlatform platform(drives, GameInstallations::withDrives(std::move(found), drives), userEnvironment);
    Form1 form(platform);
    form.load();
    form.show();
    QObject::connect(&single, &SingleWindow::filesHandedOver, &form, [&form](const QList<HostPath> &files) { form.takeHandedOver(files); });
    if (!downloads.isEmpty())
        QMetaObject::invokeMethod(&form, [&form, downloads] { form.installDownloads(downloads); }, Qt::QueuedConnection);
    return app.exec();
}
