#include "app/commandline.h"

#include "platform/games/installations.h"
#include "platform/mapinfo/mapinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

void print(FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

// The file arguments as the host gave them: a name need not be text in any encoding.
QList<QByteArray> fileArguments(int argc, char *argv[])
{
    QList<QByteArray> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], "--") == 0)
            optionsEnded = true;
        else if (optionsEnded || argv[i][0] != '-' || argv[i][1] == '\0')
            files.append(QByteArray(argv[i]));
    }
    return files;
}

int listInstallations()
{
    for (const Installation &game : InstallationFinder(HostEnvironment::ofProcess()).find()) {
        const QByteArray line = game.gameFolder.bytes() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}

// One line a file: its name, title, author and ideal player count, tab-separated; a file
// that gives no information keeps its line with empty fields and is reported on stderr.
int printMapInfo(const QList<QByteArray> &files)
{
    int status = 0;
    for (const QByteArray &file : files) {
        const MapInfo info = readMapInfoFile(file);
        std::fwrite(file.constData(), 1, size_t(file.size()), stdout);
        print(stdout, u'\t' + info.title + u'\t' + info.author + u'\t' + info.idealPlayerCount + u'\n');
        if (!info.readable) {
            std::fflush(stdout);
            print(stderr, QStringLiteral("tarnwick: ") + QFile::decodeName(file) + QStringLiteral(": ") + info.whyNot + u'\n');
            status = 1;
        }
    }
    return status;
}

int refuse(const QString &error)
{
    print(stderr, QStringLiteral("tarnwick: ") + error + QStringLiteral("\nTry 'tarnwick --help' for more information.\n"));
    return 2;
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    if (argc < 2)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A small, always-on-top window that finds Unreal's maps, narrows them to one game type\n"
        "and starts the game on the map you pick. Without options it opens the window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption installations(QStringLiteral("installations"),
                                           QStringLiteral("List the game folders found, one a line, and exit."));
    const QCommandLineOption mapInfo(QStringLiteral("map-info"),
                                     QStringLiteral("Print each map FILE's name, title, author and ideal player count, "
                                                    "tab-separated, one line each, and exit."));
    parser.addOptions({installations, mapInfo});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A map file, with --map-info."), QStringLiteral("[FILE...]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("tarnwick " TARNWICK_VERSION "\n"));
        return 0;
    }
    const QList<QByteArray> files = fileArguments(argc, argv);
    if (parser.isSet(mapInfo))
        return files.isEmpty() ? refuse(QStringLiteral("--map-info needs at least one map file.")) : printMapInfo(files);
    if (!files.isEmpty())
        return refuse(QStringLiteral("map files are read only with --map-info."));
    if (parser.isSet(installations))
        return listInstallations();
    return std::nullopt;
}
