// "Find Map" on an installation of 10,000 maps, each with a title, author and players (the
// tests' package writer makes them): the window's first paint after Ctrl+F, with the file
// names shown; then, every map read, each keystroke's filter and repaint, and a sort by title
// with its repaint; and the memory the window added. Goals: 100 ms, 16 ms, 50 ms, 40 MB.
// Usage: bench_findmap [MAPS]
#include "median.h"
#include "packagewriter.h"
#include "platform/files/drivetable.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtplatform.h"
#include "ui/findmapmodel.h"
#include "ui/findmapwindow.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// Makes the parent folders, then writes the bytes; any failure or short write ends the program.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The resident memory of the process, in megabytes.
double residentMegabytes()
{
    // The second field of statm is the count of resident pages; times the page size, over 1e6:
    // 25,000 pages of 4,096 bytes give 102.4 MB. It gives 0 when the file cannot be read.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Map i takes authors[i % 8] and players[(i / 8) % 8], so all 64 pairings recur every 64 maps.
const char *const authors[] = {"Shrimp", "Cliff", "Elliot", "Zoë", "Hourences", "Juan", "Inoxx", "Myscha"};
const char *const players[] = {"4-8", "2 to 4", "6", "Up to 16", "8-12", "2-6", "10", "4-10 Players"};

// Notes the first paint of the table's rows after Ctrl+F.
class FirstPaint : public QObject
{
public:
    QElapsedTimer clock;
    // Stays -1 until the first paint is seen; only that first one is kept.
    double milliseconds = -1;

protected:
    // Installed on the whole application; it counts a paint only for a widget whose parent is a
    // QTableView inside a FindMapWindow, and always returns false so every event still reaches its
    // widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && milliseconds < 0) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && qobject_cast<QTableView *>(widget->parentWidget()) && qobject_cast<FindMapWindow *>(widget->window()))
                milliseconds = double(clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }
};

double elapsedMilliseconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen only when there is no display and no platform chosen, so the benchmark can also
    // run on a screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and data go into a temporary folder so the run neither reads nor changes the user's
    // own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    chooseEventLoop();
    QApplication app(argc, argv);
    // At least 10 maps; 10,000 without an argument.
    const int mapCount = argc > 1 ? std::max(10, atoi(argv[1])) : 10000;

    QTemporaryDir prefix;
    const QString game = prefix.filePath(QStringLiteral("drive_c/Unreal"));
    write(game + QStringLiteral("/System/Unreal.exe"), {});
    // The settings use CRLF line ends and make System and Maps the search folders.
    write(game + QStringLiteral("/System/Unreal.ini"), "[Core.System]\r\nPaths=..\\System\\*.u\r\nPaths=..\\Maps\\*.unr\r\n");
    for (int i = 0; i < mapCount; ++i) {
        const QByteArray number = QByteArray::number(i);
        write(game + QStringLiteral("/Maps/DM-Map%1.unr").arg(i),
              levelMap("The Level of Number " + number, QString::fromUtf8(authors[i % 8]).toLatin1(), players[(i / 8) % 8]));
    }
    // The dosdevices/c: link gives the prefix the shape DriveTable::fromWinePrefix reads.
    QDir(prefix.path()).mkpath(QStringLiteral("dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), prefix.filePath(QStringLiteral("dosdevices/c:")));

    Installation installation;
    installation.gameFolder = HostPath(game.toUtf8());
    installation.mapsFolder = installation.gameFolder / "Maps";
    installation.prefix = HostPath(prefix.path().toUtf8());
    QtPlatform platform(*DriveTable::fromWinePrefix(prefix.path()), {installation});
    Form1 form(platform);
    form.load();
    form.show();
    auto &list = form.controlAs<FileListView>(QStringLiteral("File1"));
    // Twenty turns of the event loop let the form settle before the memory baseline is taken.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const double before = residentMegabytes();

    FirstPaint painted;
    app.installEventFilter(&painted);
    std::vector<double> keystrokes;
    double sorting = 0, added = 0;
    // Queued before Ctrl+F; it looks for Find Map as the active modal widget, so it has to run
    // while that window is open, and its reject at the end closes it, after which main prints the
    // results.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<FindMapWindow *>(QApplication::activeModalWidget());
        if (!window)
            qFatal("Find Map did not open");
        auto *table = window->findChild<QTableView *>();
        auto *model = static_cast<FindMapModel *>(table->model());
        // Every map read, and what it told in its row.
        const auto allRead = [model] {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (!model->mapAt(row).read)
                    return false;
            }
            return true;
        };
        QElapsedTimer waited;
        waited.start();
        // Polls for up to a minute: it waits for the list's pending reads, lets their results
        // reach the model, then sleeps 20 ms.
        while (!allRead() && !waited.hasExpired(60000)) {
            list.mapInfo().waitForReads();
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        if (!allRead())
            qFatal("the maps were not read within a minute");
        QCoreApplication::processEvents();
        // The memory Find Map added, taken once every map is read.
        added = residentMegabytes() - before;
        auto *field = window->findChild<QLineEdit *>();
        // Eight characters, each sent as a key press and timed together with a forced repaint of
        // the table.
        for (const QChar letter : QStringLiteral("shrimp 4")) {
            keystrokes.push_back(elapsedMilliseconds([&] {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
                QCoreApplication::sendEvent(field, &press);
                table->viewport()->repaint();
            }));
        }
        // The filter is cleared so the sort runs over every map.
        field->clear();
        sorting = elapsedMilliseconds([&] {
            model->sort(int(FindColumn::Title), Qt::AscendingOrder);
            table->viewport()->repaint();
        });
        window->reject();
    });
    // The clock starts just before Ctrl+F, so the first paint includes opening the window.
    painted.clock.start();
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::sendEvent(&form, &ctrlF);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::sendEvent(&form, &release);

    std::printf("Find Map on %d maps:\n", mapCount);
    std::printf("  first paint after Ctrl+F:       %.1f ms (goal 100 ms)\n", painted.milliseconds);
    std::printf("  a keystroke's filter and paint: median %.1f ms, longest %.1f ms (goal 16 ms)\n", median(keystrokes),
                *std::max_element(keystrokes.begin(), keystrokes.end()));
    std::printf("  sort by title and paint:        %.1f ms (goal 50 ms)\n", sorting);
    std::printf("  memory added, every map read:   %.1f MB (goal 40 MB)\n", added);
    return 0;
}
