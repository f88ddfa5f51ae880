#include "app/installcommand.h"

#include "app/hostargument.h"
#include "platform/downloads/mapinstaller.h"
#include "platform/files/drivetable.h"
#include "platform/games/installations.h"

#include <cstdio>

int installFromCommandLine(const QList<QByteArray> &files)
{
    const QList<Installation> games = InstallationFinder(HostEnvironment::ofProcess()).find();
    const Installation *game = startUpInstallationOf(games, DriveTable::fromEnvironment(firstPrefix(games)));
    QList<HostPath> downloads;
    for (const QByteArray &file : files)
        downloads.append(hostPathOfArgument(file));
    // An install into the same game folder under way, from the window or another command, is
    // waited for so long, then told.
    InstallWatch watch;
    watch.patience = std::chrono::seconds(30);
    watch.waiting = [] { std::fputs("tarnwick: waiting for another install into the game folder to end\n", stderr); };
    const InstallOutcome outcome = installDownloads(game, downloads, &watch);
    for (const QString &line : outcome.lines) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    return outcome.complete ? 0 : 1;
}
