// Installing a download, side by side with `bsdtar -xf` of the same zip into a fresh folder of
// the same disk, alternately, cold nothing (the zip stays in the page cache): a 100 MB zip of 40
// maps and packages (the real map's bytes, each made up to 2.8 MB with bytes that do not
// compress), a zip of 8,000 small texture packages into one folder, where any work per file
// that grows with the folder shows, and a pack of 1 GB in 300 files. Each run starts with
// nothing left to write to the disk, so that neither pays for what the other left. Then the
// window (offscreen) installs the 1 GB pack as a drop does, timing the longest pause of its
// event loop. Each install also reads its files back for the record of what it placed, as the
// program's do. Usage: bench_install [FOLDER] [RUNS]
#include "platform/downloads/mapinstaller.h"
#include "platform/files/drivetable.h"
#include "platform/games/installations.h"
#include "platform/qt/qtplatform.h"
#include "ui/form1.h"

#include "median.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <unistd.h>

namespace {

// A download to install: its files' count and size, and the extensions they take in turn.
struct Pack
{
    const char *zip;
    int fileCount;
    qint64 fileSize;
    QList<QByteArray> extensions;
};

const Pack packs[] = {
    {"Pack.zip", 40, 2'800'000, {"unr", "utx", "uax", "umx"}},
    {"Small.zip", 8000, 2'000, {"utx"}},
    {"Large.zip", 300, 3'500'000, {"unr", "utx", "uax", "umx"}},
};

QByteArray realMap()
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(TARNWICK_REAL_MAP)});
    if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
        qFatal("the real map could not be decompressed");
    return gzip.readAllStandardOutput();
}

void writeZip(const QString &path, const Pack &pack)
{
    const QByteArray map = realMap();
    const qint64 fileSize = pack.fileSize;
    QRandomGenerator random(24);
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    if (archive_write_open_filename(zip, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("cannot write %s", qPrintable(path));
    for (int i = 0; i < pack.fileCount; ++i) {
        QByteArray bytes = map.left(fileSize);
        QByteArray noise((fileSize - bytes.size() + 3) / 4 * 4, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        bytes += noise.left(fileSize - bytes.size());
        const QByteArray name = "Pack/File" + QByteArray::number(i) + '.' + pack.extensions[i % pack.extensions.size()];
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, bytes.size());
        archive_write_header(zip, entry);
        archive_write_data(zip, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
}

// A game folder as a player's, and Tarnwick's own records of its installs as new: an install
// records what it placed, and a record that kept every earlier run's would grow with them.
Installation freshGame(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir(QFile::decodeName(qgetenv("XDG_DATA_HOME"))).removeRecursively();
    for (const char *name : {"System", "Maps", "Textures", "Sounds", "Music"})
        QDir().mkpath(folder + u'/' + QLatin1String(name));
    QFile settings(folder + QStringLiteral("/System/Unreal.ini"));
    if (!settings.open(QIODevice::WriteOnly))
        qFatal("cannot write the settings");
    settings.write("[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\nPaths[2]=..\\Textures\\*.utx\r\n"
                   "Paths[3]=..\\Sounds\\*.uax\r\nPaths[4]=..\\Music\\*.umx\r\n");
    Installation game;
    game.source = Installation::Source::WinePrefix;
    game.gameFolder = HostPath(QFile::encodeName(folder));
    return game;
}

double bsdtar(const QString &zip, const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), zip, QStringLiteral("-C"), folder}) != 0)
        qFatal("bsdtar failed");
    return double(timer.nsecsElapsed()) / 1e6;
}

double tarnwick(const QString &zip, const QString &folder, int fileCount)
{
    const Installation game = freshGame(folder);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const InstallOutcome outcome = installDownloads(&game, {HostPath(QFile::encodeName(zip))});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!outcome.complete || outcome.lines().size() != fileCount)
        qFatal("the install failed: %s", qPrintable(outcome.lines().join(u'\n')));
    return ms;
}

// The window installs the download as a drop does, on a fresh installation in a Wine prefix,
// and the closing box is answered. Returns the longest pause of the window's event loop, in
// milliseconds, between the request and the closing box.
double longestPauseOfTheWindow(const QString &folder, const QString &zip)
{
    const QString prefix = folder + QStringLiteral("/window");
    QDir(prefix).removeRecursively();
    Installation game = freshGame(prefix + QStringLiteral("/drive_c/Unreal"));
    QFile(prefix + QStringLiteral("/drive_c/Unreal/System/Unreal.exe")).open(QIODevice::WriteOnly);
    QDir().mkpath(prefix + QStringLiteral("/dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:"));
    game.mapsFolder = game.gameFolder / "Maps";
    game.prefix = HostPath(QFile::encodeName(prefix));
    QtPlatform platform(*DriveTable::fromWinePrefix(prefix), {game});
    Form1 form(platform);
    form.load();
    form.show();
    ::sync();

    QElapsedTimer sinceTurn;
    double longest = 0;
    bool told = false;
    QTimer turning;
    turning.setInterval(1);
    QObject::connect(&turning, &QTimer::timeout, [&] {
        if (sinceTurn.isValid())
            longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.start();
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            told = true;
            turning.stop();
            box->accept();
        }
    });
    turning.start();
    form.installDownloads({HostPath(QFile::encodeName(zip))});
    if (!told)
        qFatal("the window told nothing of the install");
    QDir(prefix).removeRecursively();
    return longest;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseEventLoop(); // as the program does
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/bench-install");
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    QDir().mkpath(folder);
    // The installs' journals and records go to the benchmark's own folder, never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    for (const Pack &pack : packs) {
        const QString zip = folder + u'/' + QLatin1String(pack.zip);
        if (!QFile::exists(zip))
            writeZip(zip, pack);
        std::printf("zip: %.1f MB, %d files of %.1f KB\n", double(QFileInfo(zip).size()) / 1e6, pack.fileCount,
                    double(pack.fileSize) / 1e3);
        std::vector<double> theirs, ours;
        for (int run = 0; run < runs; ++run) {
            theirs.push_back(bsdtar(zip, folder + QStringLiteral("/bsdtar")));
            ours.push_back(tarnwick(zip, folder + QStringLiteral("/game"), pack.fileCount));
        }
        std::printf("  bsdtar -xf:        median %.1f ms\n", median(theirs));
        std::printf("  tarnwick install:  median %.1f ms (%.2fx bsdtar)\n", median(ours), median(ours) / median(theirs));
    }
    QDir(folder + QStringLiteral("/bsdtar")).removeRecursively();
    QDir(folder + QStringLiteral("/game")).removeRecursively();
    std::printf("the window installing %s: its event loop's longest pause %.1f ms (goal: 50 ms)\n", packs[2].zip,
                longestPauseOfTheWindow(folder, folder + u'/' + QLatin1String(packs[2].zip)));
    return 0;
}
