// Start-up to a shown window, as whole processes, against an empty Qt window.
// Usage: bench_startup [RUNS]   (runs itself as "window" and "empty" children)
#include "platform/files/drivetable.h"
#include "ui/form1.h"
#include "platform/qt/qtplatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Quits once the window has been painted for the first time.
class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

int showWindow(int argc, char *argv[], bool tarnwick)
{
    if (tarnwick)
        chooseEventLoop(); // as the program does
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    if (!tarnwick) {
        QWidget empty;
        empty.resize(336, 361);
        empty.installEventFilter(&firstPaint);
        empty.show();
        return app.exec();
    }
    QtPlatform platform(DriveTable::fromEnvironment());
    Form1 form(platform);
    form.installEventFilter(&firstPaint);
    form.load();
    form.show();
    return app.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && (qstrcmp(argv[1], "window") == 0 || qstrcmp(argv[1], "empty") == 0))
        return showWindow(argc, argv, qstrcmp(argv[1], "window") == 0);

    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    // The game at its default place, so that start-up asks nothing.
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("drive_c/Unreal/System"));
    QDir(prefix.path()).mkpath(QStringLiteral("drive_c/Unreal/Maps"));
    QDir(prefix.path()).mkpath(QStringLiteral("dosdevices"));
    QFile(prefix.filePath(QStringLiteral("drive_c/Unreal/System/Unreal.exe"))).open(QIODevice::WriteOnly);
    for (int i = 0; i < 12; ++i)
        QFile(prefix.filePath(QStringLiteral("drive_c/Unreal/Maps/DM-Map%1.unr").arg(i))).open(QIODevice::WriteOnly);
    QFile::link(QStringLiteral("../drive_c"), prefix.filePath(QStringLiteral("dosdevices/c:")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), prefix.path());
    if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() && environment.value(QStringLiteral("DISPLAY")).isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<double> window, empty;
    for (int run = 0; run < runs; ++run) {
        for (auto [mode, times] : {std::pair{"window", &window}, std::pair{"empty", &empty}}) {
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            QElapsedTimer timer;
            timer.start();
            child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(mode)});
            child.waitForFinished(-1);
            times->push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("%d runs on the %s platform\n", runs,
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))));
    std::printf("empty Qt window, start to first paint:  %7.1f ms\n", median(empty));
    std::printf("Tarnwick, start to first paint:        %7.1f ms   %4.2fx the empty window\n", median(window),
                median(window) / median(empty));
    return 0;
}
