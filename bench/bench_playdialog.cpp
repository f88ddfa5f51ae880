// "Play with Options" on an installation of 300 text files and 100 packages that hold the game
// types' classes: from the request (Ctrl+Return on the map list) to the dialog's first paint,
// the first time in the process (each type's ancestry read from its package) and again. With
// "large", on one text file of 20,000 game types instead, the most a file of the game's size
// cap holds. Usage: bench_playdialog [RUNS] [large]
#include "maplist.h"
#include "median.h"
#include "packagewriter.h"
#include "platform/files/drivetable.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtplatform.h"
#include "ui/form1.h"
#include "ui/maplistmenu.h"
#include "ui/playdialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int textFiles = 300;
constexpr int packages = 100;
// A mod's package holds far more than its game type: its textures, sounds and meshes.
constexpr int objectsInAPackage = 2000;
constexpr int largeTypes = 20000;

// Notes when the dialog is first painted, and closes it.
class DialogPainted : public QObject
{
public:
    QElapsedTimer clock;
    double milliseconds = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<PlayDialog *>(watched);
        if (dialog && event->type() == QEvent::Paint && milliseconds < 0) {
            milliseconds = double(clock.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }
};

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A mod's text file as mods write them: a game type or two, some mutators, their own texts.
// Those of the mods with a package leave the game type's name to its parent's, so that each
// is read up its ancestry.
QByteArray textFile(int i)
{
    QByteArray text = "[Public]\r\n";
    text += "Object=(Name=Mod" + QByteArray::number(i) + ".Game,Class=Class,MetaClass=Engine.GameInfo)\r\n";
    for (int m = 0; m < 3; ++m)
        text += "Object=(Name=Mod" + QByteArray::number(i) + ".Mutator" + QByteArray::number(m)
            + ",Class=Class,MetaClass=Engine.Mutator,Description=\"Mutator " + QByteArray::number(m)
            + ",What it changes, in a sentence or two of help.\")\r\n";
    if (i >= packages)
        text += "[Game]\r\nGameName=\"Mod Game " + QByteArray::number(i) + "\"\r\n";
    for (int line = 0; line < 60; ++line)
        text += "[Messages" + QByteArray::number(line) + "]\r\nText=\"A message of the mod's own, to fill the file.\"\r\n";
    return text;
}

// A mod's package: its game type, derived from the game's death match, among its other objects.
QByteArray package()
{
    PackageWriter writer(69);
    writer.addClass("Game", writer.importClassOf("UnrealShare.DeathMatchGame"));
    const qint32 texture = writer.importClass("Texture");
    const auto empty = [&writer](qint64) { return PropertyWriter(writer).end(); };
    for (int i = 0; i < objectsInAPackage; ++i)
        writer.addExport(texture, "Skin" + QByteArray::number(i), empty);
    return writer.build();
}

// One text file listing 20,000 game types of a mod, as tightly as the lines can be written so
// that the file stays within the 1 MB the game's text files are read to.
QByteArray largeTextFile()
{
    QByteArray text = "[Public]\r\n";
    for (int i = 0; i < largeTypes; ++i)
        text += "Object=(Name=B.T" + QByteArray::number(i) + ",MetaClass=Engine.GameInfo)\r\n";
    if (text.size() > 1024 * 1024)
        qFatal("the text file is larger than the game's text files are read to");
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    chooseEventLoop();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;

    QTemporaryDir prefix;
    const QString game = prefix.filePath(QStringLiteral("drive_c/Unreal"));
    write(game + QStringLiteral("/System/Unreal.exe"), {});
    write(game + QStringLiteral("/Maps/SCR-CityStreet.unr"), realMap());
    const bool large = argc > 2 && qstrcmp(argv[2], "large") == 0;
    if (large) {
        write(game + QStringLiteral("/System/Big.int"), largeTextFile());
    } else {
        for (int i = 0; i < textFiles; ++i)
            write(game + QStringLiteral("/System/Mod%1.int").arg(i), textFile(i));
        const QByteArray modPackage = package();
        for (int i = 0; i < packages; ++i)
            write(game + QStringLiteral("/System/Mod%1.u").arg(i), modPackage);
    }
    write(game + QStringLiteral("/System/Unreal.ini"), "[Core.System]\r\nPaths=..\\System\\*.u\r\nPaths=..\\Maps\\*.unr\r\n"
                                                       "[UnrealShare.DeathMatchGame]\r\nInitialBots=8\r\n");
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
    list.setCurrentIndex(list.model()->index(0, 0));

    DialogPainted painted;
    app.installEventFilter(&painted);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        painted.milliseconds = -1;
        painted.clock.start();
        form.mapListMenu().playWithOptions();
        times.push_back(painted.milliseconds);
    }
    const double first = times.front();
    times.erase(times.begin());
    if (large)
        std::printf("one text file of %d game types, %d runs on the %s platform\n", largeTypes, runs,
                    QGuiApplication::platformName().toUtf8().constData());
    else
        std::printf("%d text files, %d packages of %d objects, %d runs on the %s platform\n", textFiles, packages,
                    objectsInAPackage, runs, QGuiApplication::platformName().toUtf8().constData());
    std::printf("request to the dialog's first paint, first time:  %6.1f ms\n", first);
    std::printf("request to the dialog's first paint, again:       %6.1f ms (median)\n", median(times));
    return 0;
}
