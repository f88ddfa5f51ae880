/*
 * Answers the command line before any window exists. A QCommandLineParser checks the options and
 * prints help or the version. hostArguments then walks argv a second time, so file names and
 * option values keep the host's bytes instead of passing through text decoding. answerCommandLine
 * picks one action by a fixed order of checks: --play, then --find, then the options that belong
 * only to those two, then --check-maps, --map-info, --install, --installed, --uninstall and
 * --installations. It returns that action's exit status, with refuse giving 2 for a usage error,
 * or nothing when the window is to open on the same files filesOfCommandLine gives.
 */
#include "app/commandline.h"

#include "app/findcommand.h"
#include "app/installcommand.h"
#include "app/playcommand.h"

#include "platform/games/installations.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/dependencycheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Writes the text as UTF-8 bytes and adds no newline, so each caller ends its own lines.
void print(FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

// The options that take a value in the next argument.
constexpr const char *optionsWithValues[] = {"--check-maps", "--play", "--game", "--difficulty", "--bots", "--mutators", "--uninstall", "--sort"};

// True only for an exact match with one of the listed spellings. A value joined by '=', as in
// --play=a.unr, does not match here; hostArguments splits it at the '=' instead.
bool takesValue(const char *argument)
{
    return std::any_of(std::begin(optionsWithValues), std::end(optionsWithValues),
                       [argument](const char *option) { return std::strcmp(argument, option) == 0; });
}

// The file arguments and the options' values as the host gave them: a name need not be text in
// any encoding.
struct HostArguments
{
    // Every argument that is not an option, in order: a lone "-" and everything after "--" count
    // as files.
    QList<QByteArray> files;
    // Keyed by the option's spelling with its dashes, such as "--play". A repeated option keeps
    // its last value, since insert replaces the earlier one.
    QHash<QByteArray, QByteArray> values;
};

// Rebuilds the parser's split from the argv bytes. For example, tarnwick --play a.unr --dry-run b
// gives files ["b"] and values {"--play": "a.unr"}. --dry-run takes no value and holds no '=', so
// it is dropped here; the parser has already recorded it.
HostArguments hostArguments(int argc, char *argv[])
{
    HostArguments arguments;
    bool optionsEnded = false;
    // Starts at 1 to skip the program name. A valued option given last, with no argument after it,
    // falls through to the '=' test; having no '=', it is dropped. Short options such as -v are
    // dropped the same way.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // Only the first "--" ends the options; a later "--" is kept as a file.
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith('-') || argument.size() == 1)
            arguments.files.append(argument);
        else if (takesValue(argv[i]) && i + 1 < argc)
            arguments.values.insert(argument, QByteArray(argv[++i]));
        else if (const qsizetype equals = argument.indexOf('='); equals > 0)
            arguments.values.insert(argument.left(equals), argument.mid(equals + 1));
    }
    return arguments;
}

// Prints each game folder found as raw bytes, one a line, and returns 0 even when none is found.
int listInstallations()
{
    for (const Installation &game : InstallationFinder(HostEnvironment::ofProcess()).find()) {
        // Bytes, not text, so a folder whose name is not valid UTF-8 prints exactly as the host
        // has it.
        const QByteArray line = game.gameFolder.bytes() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}

// Maps are checked against the installation that holds them, else the one the window would
// open on.
MapChecks installationChecks()
{
    return MapChecks(GameInstallations::ofProcess(HostEnvironment::ofProcess()));
}

// One line a file: its name, title, author, ideal player count and whether it will load,
// tab-separated; a file that gives no information keeps its line with empty fields and is
// reported on stderr.
int printMapInfo(const QList<QByteArray> &files)
{
    int status = 0;
    MapChecks checks = installationChecks();
    // Each file is read by the argument's own bytes, relative or absolute, just as it was given.
    for (const QByteArray &file : files) {
        const MapInfo info = readMapInfoFile(file, MapReading::WithImports);
        // The name goes out as the host's bytes; only the fields after it are encoded as UTF-8.
        std::fwrite(file.constData(), 1, size_t(file.size()), stdout);
        print(stdout, u'\t' + info.title + u'\t' + info.author + u'\t' + info.idealPlayerCount + u'\t'
                          + checks.loadField(HostPath(file), info) + u'\n');
        if (!info.readable) {
            // Flushes stdout first, so this file's line is written before its stderr report when
            // both streams share one terminal.
            std::fflush(stdout);
            print(stderr, QStringLiteral("tarnwick: ") + QFile::decodeName(file) + QStringLiteral(": ") + info.whyNot + u'\n');
            // One unreadable file makes the status 1, but the files after it are still printed.
            status = 1;
        }
    }
    return status;
}

// One line for each map of the folder that will not load: its path and why; status 1 when
// there is any.
int checkMaps(const QByteArray &folder)
{
    const HostPath maps(folder);
    // A missing path or a plain file ends with status 1 rather than refuse's usage status 2.
    if (!maps.isFolder()) {
        print(stderr, QStringLiteral("tarnwick: ") + QFile::decodeName(folder) + QStringLiteral(": not a folder\n"));
        return 1;
    }
    MapChecks checks = installationChecks();
    KeptFolderNames names;
    int status = 0;
    // Entries that are folders are skipped, not entered. The .unr test ignores letter case, so
    // MAP.UNR counts.
    for (const KeptFolderNames::Entry &entry : names.entriesOf(maps)) {
        if (entry.isFolder || !entry.name.toLower().endsWith(".unr"))
            continue;
        const HostPath file = maps / entry.name;
        const MapInfo info = readMapInfoFile(file.bytes(), MapReading::WithImports);
        QString field = checks.loadField(file, info);
        // An empty load field marks a map that could not be judged; it is reported as "damaged"
        // followed by its name.
        if (field.isEmpty())
            field = QStringLiteral("damaged ") + HostNames::toText(entry.name);
        // Maps whose field is "ok" print nothing. Any other field, "unknown" included, is printed
        // and makes the status 1.
        if (field == u"ok")
            continue;
        std::fwrite(file.bytes().constData(), 1, size_t(file.bytes().size()), stdout);
        print(stdout, u'\t' + field + u'\n');
        status = 1;
    }
    return status;
}

// Prints the error with a pointer to --help on stderr and returns 2, the status for a usage error.
int refuse(const QString &error)
{
    print(stderr, QStringLiteral("tarnwick: ") + error + QStringLiteral("\nTry 'tarnwick --help' for more information.\n"));
    return 2;
}

} // namespace

// Uses the same split as answerCommandLine, so the window gets exactly the files the command line
// would have checked.
QList<QByteArray> filesOfCommandLine(int argc, char *argv[])
{
    return hostArguments(argc, argv).files;
}

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    // With no argument at all the window opens at once, before any application object is made
    // here.
    if (argc < 2)
        return std::nullopt;
    // A core application, not a GUI one, so these commands run without a display. It lives only
    // for this call, ending before main builds its GuardedApplication.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A small, always-on-top window that finds Unreal's maps, narrows them to one game type\n"
        "and starts the game on the map you pick. Without options it opens the window."));
    // --help-all is tested by name further down, because no option object here holds it.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption installations(QStringLiteral("installations"),
                                           QStringLiteral("List the game folders found, one a line, and exit."));
    const QCommandLineOption mapInfo(QStringLiteral("map-info"),
                                     QStringLiteral("Print each map FILE's name, title, author, ideal player count and "
                                                    "whether the game finds all it needs, tab-separated, one line each, "
                                                    "and exit."));
    const QCommandLineOption checkMapsOption(QStringLiteral("check-maps"),
                                             QStringLiteral("Print each map in FOLDER that will not load, and why, and exit."),
                                             QStringLiteral("FOLDER"));
    const QCommandLineOption install(QStringLiteral("install"),
                                     QStringLiteral("Install each downloaded FILE (a zip, 7z, rar or tar archive, a .umod "
                                                    "installer, or a map or package) into the installation the window "
                                                    "opens on; print what went where, and exit."));
    const QCommandLineOption installed(QStringLiteral("installed"),
                                       QStringLiteral("List the downloads installed into that installation, one a line: "
                                                      "name, time and the number of files placed, and exit."));
    const QCommandLineOption uninstall(QStringLiteral("uninstall"),
                                       QStringLiteral("Remove the files the download NAME installed, except those changed "
                                                      "since or that another download has too; print each, and exit."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption find(QStringLiteral("find"),
                                  QStringLiteral("Print the maps of the installation that every WORD matches, as Find "
                                                 "Map's field takes them (players:6, loads:yes, fav:yes too), one a line: "
                                                 "path, title, author, players, game type, whether it will load; "
                                                 "exit 1 when none does."));
    const QCommandLineOption sort(QStringLiteral("sort"),
                                  QStringLiteral("With --find: sort by COLUMN (file, title, author, players, game-type, "
                                                 "loads, last-played, favourite)."),
                                  QStringLiteral("COLUMN"));
    const QCommandLineOption random(QStringLiteral("random"), QStringLiteral("With --find: print one of the maps, at random."));
    const QCommandLineOption play(QStringLiteral("play"),
                                  QStringLiteral("Start the game on the map FILE, as a match set up with the options "
                                                 "below, and exit."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption game(QStringLiteral("game"),
                                  QStringLiteral("With --play: the game type, as its class the installation lists "
                                                 "(UnrealI.DarkMatch); without it, the map's own."),
                                  QStringLiteral("CLASS"));
    const QCommandLineOption difficulty(QStringLiteral("difficulty"),
                                        QStringLiteral("With --play: 0 Easy, 1 Medium, 2 Hard, 3 Unreal; the community "
                                                       "patch also 4 to 6."),
                                        QStringLiteral("N"));
    const QCommandLineOption bots(QStringLiteral("bots"),
                                  QStringLiteral("With --play: the number of bots, 0 to 31, written to the game's "
                                                 "settings file first."),
                                  QStringLiteral("N"));
    const QCommandLineOption mutators(QStringLiteral("mutators"),
                                      QStringLiteral("With --play: the mutators, as classes the installation lists, "
                                                     "separated by commas."),
                                      QStringLiteral("A,B"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("With --play: host a listen server."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("With --play: print the program, its folder and each argument, one a "
                                                   "line, and the settings it would change; start and change nothing."));
    // Every accepted option must be added here: parse rejects an unknown option, and refuse then
    // returns 2.
    parser.addOptions({installations, mapInfo, checkMapsOption, install, installed, uninstall, find, sort, random, play, game, difficulty, bots, mutators, listen, dryRun});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A map file, with --map-info; a download, with --install or to install in "
                                                 "the window."),
                                 QStringLiteral("[FILE...]"));

    // The parser only validates and records which options are set. Values that name files are
    // taken from the argv bytes below, because QCoreApplication::arguments gives them already
    // decoded to text.
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    // Help is checked first, so it wins over --version and over every action given with it.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("tarnwick " TARNWICK_VERSION "\n"));
        return 0;
    }
    const HostArguments arguments = hostArguments(argc, argv);
    const QList<QByteArray> &files = arguments.files;
    // --play is tested first, so it wins over any other action named with it. Its map comes from
    // the argv values, so any file argument besides it is refused.
    if (parser.isSet(play)) {
        if (!files.isEmpty())
            return refuse(QStringLiteral("--play takes one map file."));
        // An option not given becomes nullopt, so playFromCommandLine can tell it apart from one
        // given as empty text.
        const auto given = [&parser](const QCommandLineOption &option) {
            return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
        };
        // The map path is the argv bytes of --play's value; the other values are the parser's
        // decoded text.
        return playFromCommandLine({arguments.values.value("--play"), given(game), given(difficulty), given(bots),
                                    given(mutators), parser.isSet(listen), parser.isSet(dryRun)});
    }
    if (parser.isSet(find)) {
        QStringList words;
        // Find words are search text, not paths, so they are decoded with the local 8-bit codec.
        for (const QByteArray &word : files)
            words << QString::fromLocal8Bit(word);
        return findFromCommandLine(words, parser.isSet(sort) ? std::optional(parser.value(sort)) : std::nullopt, parser.isSet(random));
    }
    // Reached only without --play or --find. Any option that belongs to one of them is therefore a
    // usage error here, and the message names the option's first name.
    for (const QCommandLineOption *option : {&sort, &random}) {
        if (parser.isSet(*option))
            return refuse(QStringLiteral("--%1 goes with --find.").arg(option->names().constFirst()));
    }
    for (const QCommandLineOption *option : {&game, &difficulty, &bots, &mutators, &listen, &dryRun}) {
        if (parser.isSet(*option))
            return refuse(QStringLiteral("--%1 goes with --play.").arg(option->names().constFirst()));
    }
    // The folder is the argv value of --check-maps; any loose file argument beside it is refused.
    if (parser.isSet(checkMapsOption))
        return files.isEmpty() ? checkMaps(arguments.values.value("--check-maps"))
                               : refuse(QStringLiteral("--check-maps takes one folder."));
    // Only the first of the remaining actions set, in this order, runs. For example, --map-info
    // given with --install prints the map information and installs nothing.
    if (parser.isSet(mapInfo))
        return files.isEmpty() ? refuse(QStringLiteral("--map-info needs at least one map file.")) : printMapInfo(files);
    if (parser.isSet(install))
        return files.isEmpty() ? refuse(QStringLiteral("--install needs at least one file.")) : installFromCommandLine(files);
    if (parser.isSet(installed))
        return files.isEmpty() ? listInstalledDownloads() : refuse(QStringLiteral("--installed takes no file."));
    // A download's name is taken as the parser's text, unlike the file arguments, which stay as
    // bytes.
    if (parser.isSet(uninstall))
        return files.isEmpty() ? uninstallFromCommandLine(parser.value(uninstall)) : refuse(QStringLiteral("--uninstall takes one name."));
    if (parser.isSet(installations))
        return files.isEmpty() ? listInstallations() : refuse(QStringLiteral("--installations takes no file."));
    // Files alone, as a file manager opens them with the program: the window installs them.
    return std::nullopt;
}
