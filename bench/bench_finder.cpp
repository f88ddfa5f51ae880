// The installation finder, which runs at every start, on a made-up home with every launcher
// at once, then on the same home with a hostile file of each kind; and the whole program
// answering --installations on that home, its processor time and memory (budgets: 1 s and
// 100 MB). Usage: bench_finder [RUNS]
#include "platform/games/installations.h"

#include "median.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A made-up home folder inside a temporary directory, which is removed with the Home; each method
// builds files below it by relative path and gives back absolute paths for the launcher files to
// name.
class Home
{
public:
    // The absolute path of a file below the home; main passes an empty string to get the home
    // itself for HOME.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Makes the parent folders first, so any depth of relative path works; with no content the
    // file is empty, and a short write ends the program.
    void file(const QString &relative, const QByteArray &content = {}) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile out(path(relative));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(relative));
    }
    // Gives the folder the shape of a Wine prefix: a system.reg holding only its header unless a
    // registry is given, a drive_c, and dosdevices/c: linking to it.
    QString prefix(const QString &relative, const QByteArray &registry = "WINE REGISTRY Version 2\n") const
    {
        file(relative + QStringLiteral("/system.reg"), registry);
        QDir().mkpath(path(relative + QStringLiteral("/drive_c")));
        QDir().mkpath(path(relative + QStringLiteral("/dosdevices")));
        // The link target is relative, so c: resolves to this prefix's own drive_c wherever the
        // temporary home lies.
        QFile::link(QStringLiteral("../drive_c"), path(relative + QStringLiteral("/dosdevices/c:")));
        return path(relative);
    }
    // A game folder as the finder meets it: an empty System/Unreal.exe and one empty map.
    QString game(const QString &relative) const
    {
        file(relative + QStringLiteral("/System/Unreal.exe"));
        file(relative + QStringLiteral("/Maps/DM-Deck16.unr"));
        return path(relative);
    }

private:
    QTemporaryDir m_dir;
};

// One game per launcher, each in its own folder, so the finder should report six installations on
// this home.
void everyLauncher(const Home &home)
{
    // The registry names C:\UnrealGold under Wow6432Node, and the next line makes that folder
    // inside this prefix's drive_c.
    home.prefix(QStringLiteral(".wine"), "WINE REGISTRY Version 2\n\n[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\"
                                         "Unreal] 1\n\"Folder\"=\"C:\\\\UnrealGold\"\n");
    home.game(QStringLiteral(".wine/drive_c/UnrealGold"));
    const QString lutris = home.prefix(QStringLiteral("Games/unreal-gold"));
    const QString lutrisGame = home.game(QStringLiteral("Games/unreal-gold/drive_c/Unreal Gold"));
    // Lutris's file gives the executable and the prefix as absolute paths into the home.
    home.file(QStringLiteral(".local/share/lutris/games/unreal-gold.yml"),
              "game:\n  exe: " + lutrisGame.toUtf8() + "/System/Unreal.exe\n  prefix: " + lutris.toUtf8() + "\nrunner: wine\n");
    home.prefix(QStringLiteral(".local/share/bottles/bottles/Games"));
    home.game(QStringLiteral(".local/share/bottles/bottles/Games/drive_c/Unreal"));
    const QString heroicGame = home.game(QStringLiteral("Games/Heroic/Unreal Gold"));
    const QString heroic = home.prefix(QStringLiteral("Games/Heroic/Prefixes/default/Unreal Gold"));
    // Heroic's two files are tied by the same appName: installed.json gives the game folder, and
    // GamesConfig/<appName>.json gives its prefix and a wine binary.
    home.file(QStringLiteral(".config/heroic/gog_store/installed.json"),
              "{\"installed\": [{\"appName\": \"1207658691\", \"install_path\": \"" + heroicGame.toUtf8() + "\"}]}");
    home.file(QStringLiteral(".config/heroic/GamesConfig/1207658691.json"),
              "{\"1207658691\": {\"winePrefix\": \"" + heroic.toUtf8() + "\", \"wineVersion\": {\"bin\": \"/bin/true\", \"type\": \"wine\"}}}");
    // Steam's library list names the home's Library folder, under whose steamapps/common the game
    // is made.
    home.file(QStringLiteral(".local/share/Steam/steamapps/libraryfolders.vdf"),
              "\"libraryfolders\" { \"1\" { \"path\" \"" + home.path(QStringLiteral("Library")).toUtf8() + "\" } }\n");
    home.game(QStringLiteral("Library/steamapps/common/Unreal Gold"));
    home.file(QStringLiteral(".local/share/OldUnreal/UnrealGold/Maps/DM-Deck16.unr"));
    // The native game is a binary with only the owner's read and execute bits, beside a Maps
    // folder.
    home.file(QStringLiteral(".local/share/OldUnreal/UnrealGold/System64/unreal-bin-amd64"));
    QFile::setPermissions(home.path(QStringLiteral(".local/share/OldUnreal/UnrealGold/System64/unreal-bin-amd64")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

// A registry of 300 KB without blank lines, a YAML file of 16 MB, launcher files that are links
// into /proc.
void hostileFiles(const Home &home)
{
    // 4,000 keys back to back with no blank line between them; the real Unreal key is appended
    // last, so it is reached only after all the others.
    QByteArray keys = "WINE REGISTRY Version 2\n\n";
    for (int i = 0; i < 4000; ++i)
        keys += "[Software\\\\Unreal Technology\\\\Installed Apps\\\\U" + QByteArray::number(i) + "] 1\n\"Folder\"=\"C:\\\\N"
            + QByteArray::number(i) + "\"\n";
    // This replaces the .wine registry from everyLauncher, so that prefix is now named by a key
    // outside Wow6432Node.
    home.file(QStringLiteral(".wine/system.reg"), keys + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n"
                                                         "\"Folder\"=\"C:\\\\UnrealGold\"\n");
    QByteArray yaml;
    // Lines are added until the text reaches 16 MiB; each line holds a flow list with a nested
    // map.
    for (int i = 0; yaml.size() < 16 * 1024 * 1024; ++i)
        yaml += "key" + QByteArray::number(i) + ": [" + QByteArray::number(i) + ", {a: b}]\n";
    home.file(QStringLiteral(".local/share/lutris/games/huge.yml"), yaml);
    // Among Lutris's game files, a link whose target is a file under /proc rather than a regular
    // file.
    QFile::link(QStringLiteral("/proc/self/pagemap"), home.path(QStringLiteral(".local/share/lutris/games/endless.yml")));
    // Heroic's configuration folder under .var/app, whose installed.json is again such a link.
    QDir().mkpath(home.path(QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store")));
    QFile::link(QStringLiteral("/proc/self/pagemap"),
                home.path(QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json")));
}

// One folder of 10,000 entries, named 3,000 times by each of Steam's library list, Heroic's
// installed games and the prefix's registry.
void oneFolderNamedOften(const Home &home)
{
    // The default prefix registry here is replaced at the end by the one built below.
    home.prefix(QStringLiteral(".wine"));
    const QString big = home.path(QStringLiteral(".wine/drive_c/Big"));
    QDir().mkpath(big);
    // 10,000 empty files in Big, the one folder every launcher file below names.
    for (int i = 0; i < 10000; ++i)
        home.file(QStringLiteral(".wine/drive_c/Big/entry%1").arg(i));
    QByteArray libraries = "\"libraryfolders\"\n{\n";
    QByteArray installed = "{\"installed\": [";
    QByteArray registry = "WINE REGISTRY Version 2\n\n";
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        libraries += "\"" + n + "\" { \"path\" \"" + big.toUtf8() + "\" }\n";
        // Each entry after the first is preceded by a comma, so the 3,000 entries form one JSON
        // array.
        installed += QByteArray(i ? "," : "") + "{\"appName\": \"a" + n + "\", \"install_path\": \"" + big.toUtf8() + "\"}";
        registry += "[Software\\\\Unreal Technology\\\\Installed Apps\\\\U" + n + "] 1\n\"Folder\"=\"C:\\\\Big\"\n";
    }
    home.file(QStringLiteral(".local/share/Steam/steamapps/libraryfolders.vdf"), libraries + "}\n");
    home.file(QStringLiteral(".config/heroic/gog_store/installed.json"), installed + "]}");
    home.file(QStringLiteral(".wine/system.reg"), registry);
}

// Runs a fresh InstallationFinder on the environment the given number of times and returns the
// median in milliseconds; found is left with the count from the last run.
double findMilliseconds(const HostEnvironment &environment, int runs, qsizetype &found)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        found = InstallationFinder(environment).find().size();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The processor time (user and system) and the largest resident memory of one run of the
// program answering --installations in that home.
std::pair<double, double> programCost(const QString &home)
{
    // The child points HOME at the made-up home, sends its output to /dev/null and runs the
    // program; 127 is its exit status if execl fails.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("HOME", QFile::encodeName(home).constData(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::execl(TARNWICK_PROGRAM, TARNWICK_PROGRAM, "--installations", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the child's resource use along with its status; the measure counts only when the
    // child exited normally with 0.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("tarnwick --installations did not run");
    // Microseconds are summed before dividing, so parts over a second carry over: 0 s + 600,000 µs
    // user and 0 s + 500,000 µs system give 1.1 s.
    const double seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // ru_maxrss is in kilobytes on Linux, so 51,200 gives 50 MB.
    return {seconds * 1000, double(usage.ru_maxrss) / 1024};
}

} // namespace

int main(int argc, char *argv[])
{
    // At least 3 runs, whatever the argument.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    Home home;
    everyLauncher(home);
    HostEnvironment environment;
    // The finder sees only HOME, pointing at the made-up home.
    environment.insert("HOME", QFile::encodeName(home.path(QString())));
    qsizetype found = 0;
    const double plain = findMilliseconds(environment, runs, found);
    std::printf("installation finder, medians of %d runs\n", runs);
    std::printf("home with every launcher (Wine, Lutris, Bottles, Heroic, Steam, native): %7.2f ms, %lld games\n", plain,
                static_cast<long long>(found));
    // The hostile files join the same home, so the second figure covers every launcher's game plus
    // them.
    hostileFiles(home);
    const double hostile = findMilliseconds(environment, runs, found);
    std::printf("the same with a hostile file of each kind:                           %7.2f ms, %lld games\n", hostile,
                static_cast<long long>(found));
    // The program's cost is measured on the home after the hostile files were added.
    const auto [cpu, memory] = programCost(home.path(QString()));
    std::printf("tarnwick --installations there: %.0f ms of processor time (budget 1,000), %.1f MB at most (budget 100)\n", cpu,
                memory);
    // A second home, separate from the first, whose folder is named 9,000 times in all.
    Home often;
    oneFolderNamedOften(often);
    HostEnvironment oftenEnvironment;
    oftenEnvironment.insert("HOME", QFile::encodeName(often.path(QString())));
    // At most 3 runs here, fewer if RUNS asks for fewer.
    const double named = findMilliseconds(oftenEnvironment, std::min(runs, 3), found);
    std::printf("a folder of 10,000 entries named 3,000 times by each launcher file:  %7.2f ms, %lld games (median of %d)\n",
                named, static_cast<long long>(found), std::min(runs, 3));
    return 0;
}
