/*
 * Backs the --install, --installed and --uninstall commands, each working on the installation the
 * window would open on, looked up afresh on each call. Install and removal each set up an
 * InstallWatch that waits up to thirty seconds for another install into the same game folder and
 * prints a note while it waits. Their outcome lines go to standard output one a line; a failed
 * removal reports on stderr instead.
 */
#include "app/installcommand.h"

#include "app/hostargument.h"
#include "platform/downloads/downloadremoval.h"
#include "platform/downloads/installrecord.h"
#include "platform/downloads/mapinstaller.h"
#include "platform/files/datafolder.h"
#include "platform/files/drivetable.h"
#include "platform/games/gameinstallations.h"

#include <cstdio>

namespace {

void printLines(FILE *out, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    }
}

// An install or a removal into the same game folder under way, from the window or another
// command, is waited for so long, then told.
void waitAtMostHalfAMinute(InstallWatch &watch)
{
    watch.patience = std::chrono::seconds(30);
    watch.waiting = [] { std::fputs("tarnwick: waiting for another install into the game folder to end\n", stderr); };
}

// The installation the window would open on.
std::optional<Installation> startUpInstallation()
{
    const GameInstallations games = GameInstallations::ofProcess(HostEnvironment::ofProcess());
    // Returns a copy of the installation, so it outlives the local GameInstallations that a
    // returned pointer would point into.
    return games.startUp() ? std::optional(*games.startUp()) : std::nullopt;
}

} // namespace

int installFromCommandLine(const QList<QByteArray> &files)
{
    // When no installation is found, null is passed on to installDownloads rather than refused
    // here.
    const std::optional<Installation> game = startUpInstallation();
    QList<HostPath> downloads;
    // Relative names are taken from the folder the program was started in, by their bytes.
    for (const QByteArray &file : files)
        downloads.append(hostPathOfArgument(file));
    InstallWatch watch;
    waitAtMostHalfAMinute(watch);
    const InstallOutcome outcome = installDownloads(game ? &*game : nullptr, downloads, &watch);
    printLines(stdout, outcome.lines());
    // Status 1 whenever the outcome is not complete, whatever lines were printed before it.
    return outcome.complete ? 0 : 1;
}

int listInstalledDownloads()
{
    const std::optional<Installation> game = startUpInstallation();
    // Without an installation nothing is listed, and the command still succeeds with 0.
    if (!game)
        return 0;
    QStringList lines;
    for (const RecordedDownload &download : InstallRecord(tarnwickDataFolder(), game->gameFolder).downloads())
        lines << download.name + u'\t' + download.time.toLocalTime().toString(Qt::ISODate) + u'\t' + QString::number(download.placedCount());
    printLines(stdout, lines);
    return 0;
}

int uninstallFromCommandLine(const QString &name)
{
    const std::optional<Installation> game = startUpInstallation();
    InstallWatch watch;
    waitAtMostHalfAMinute(watch);
    const RemovalOutcome outcome = removeDownload(game ? &*game : nullptr, name, &watch);
    if (!outcome.removed) {
        // The failure lines are joined into one message, prefixed once with the program's name, on
        // stderr.
        printLines(stderr, {QStringLiteral("tarnwick: ") + outcome.lines().join(u'\n')});
        return 1;
    }
    printLines(stdout, outcome.lines());
    return 0;
}
