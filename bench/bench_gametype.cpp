// A game-type switch on a folder of 5,000 map files, from the click to the new count on
// screen, against a bare listing of the same folder. Usage: bench_gametype [FOLDER] [SWITCHES]
#include "platform/files/drivetable.h"
#include "ui/form1.h"
#include "platform/qt/qtplatform.h"

#include "median.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include <dirent.h>

namespace {

constexpr int mapCount = 5000;

QString ensureMapFolder(const QString &folder)
{
    const QString maps = folder + QStringLiteral("/drive/Unreal/Maps");
    // QDir counts . and .. too, so 5,002 entries mean the maps were made on an earlier run.
    if (QDir(maps).count() >= mapCount + 2)
        return folder;
    QDir().mkpath(maps);
    QDir().mkpath(folder + QStringLiteral("/drive/Unreal/System"));
    QFile(folder + QStringLiteral("/drive/Unreal/System/Unreal.exe")).open(QIODevice::WriteOnly);
    // Five name prefixes taken in turn, 1,000 maps each.
    static const char *const prefixes[] = {"DM-", "dk-", "Real-", "CTF-", "Coop-"};
    for (int i = 0; i < mapCount; ++i)
        QFile(maps + QStringLiteral("/%1Level%2.unr").arg(QLatin1String(prefixes[i % 5])).arg(i))
            .open(QIODevice::WriteOnly);
    return folder;
}


// Counts every entry readdir returns, . and .. included, with no sorting or stat, as the floor a
// switch is compared to.
int bareListing(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    int entries = 0;
    while (::readdir(dir))
        ++entries;
    ::closedir(dir);
    return entries;
}

// Counts paints of the count line, to know when the new text is on screen.
class PaintWatch : public QObject
{
public:
    int paints = 0;

protected:
    // Counts every paint of the watched label and returns false so the label still paints.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseEventLoop(); // as the program does
    QApplication app(argc, argv);
    const QString folder = ensureMapFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-maps"));
    // At least 4 switches; 40 without an argument.
    const int switches = argc > 2 ? std::max(4, atoi(argv[2])) : 40;
    DriveTable drives;
    drives.setDrive(u'C', folder + QStringLiteral("/drive"));
    QtPlatform platform(drives);
    Form1 form(platform);
    form.load();
    form.show();
    QCoreApplication::processEvents();

    PaintWatch watch;
    QWidget *label3 = form.control(QStringLiteral("Label3"));
    label3->installEventFilter(&watch);
    // The four option buttons are clicked in turn, so each click changes the game type.
    const char *const options[] = {"Option1", "Option2", "Option3", "Option5"};
    std::vector<double> switchTimes;
    std::vector<double> rereadTimes;
    std::vector<double> listingTimes;
    const QByteArray maps = QFile::encodeName(folder + QStringLiteral("/drive/Unreal/Maps"));
    // Runs the event loop until Label3 has painted at least once more, and returns the time from
    // the click to that paint.
    const auto switchTo = [&](int i) {
        auto *option = static_cast<QRadioButton *>(form.control(QLatin1String(options[i % 4])));
        const int paintsBefore = watch.paints;
        QElapsedTimer timer;
        timer.start();
        option->click();
        while (watch.paints == paintsBefore)
            QCoreApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    // Each switch is followed by a bare listing of the same folder, timed alone.
    for (int i = 0; i < switches; ++i) {
        switchTimes.push_back(switchTo(i));
        QElapsedTimer timer;
        timer.start();
        bareListing(maps);
        listingTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Switches far apart: the folder is read again each time.
    for (int i = 0; i < 8; ++i) {
        // The 300 ms pause sets the switches apart, so each reads the folder again.
        QThread::msleep(300);
        rereadTimes.push_back(switchTo(i));
    }
    // The last count text shows what the final switch put on screen.
    std::printf("folder of %d maps, %d switches; last count text: %s\n", mapCount, switches,
                qPrintable(static_cast<QLabel *>(label3)->text()));
    std::printf("game-type switch, click to new count painted: %7.2f ms (one frame: 16.7 ms)\n", median(switchTimes));
    std::printf("  the same, folder read again (switches 300 ms apart): %7.2f ms\n", median(rereadTimes));
    std::printf("bare listing of the folder (opendir/readdir): %7.2f ms\n", median(listingTimes));
    return 0;
}
