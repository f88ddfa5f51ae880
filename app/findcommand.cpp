/*
 * Runs the window's Find Map search without a window. It resolves the sort column, lists the maps
 * of the start-up installation, and reads each map to fill the fields and load check the window
 * shows, then filters, sorts and prints the result. Each map keeps one index across three parallel
 * lists: maps, keys and fields. The filter and the sort work on a list of those indices, so the
 * three lists must keep the same length and order.
 */
#include "app/findcommand.h"

#include "core/mapfinder.h"
#include "platform/files/drivetable.h"
#include "platform/games/gamecatalog.h"
#include "platform/games/gameinstallations.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/packages/classancestry.h"
#include "platform/packages/dependencycheck.h"
#include "platform/packages/packageindex.h"
#include "ui/findmap.h"
#include "ui/findmapmodel.h"

#include <QRandomGenerator>
#include <cstdio>

namespace {

void print(FILE *out, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

} // namespace

int findFromCommandLine(const QStringList &words, const std::optional<QString> &sortColumn, bool random)
{
    // With no --sort the maps are sorted by File. An unknown column name leaves column empty,
    // which ends with status 2 and lists the names that are accepted.
    const std::optional<FindColumn> column = sortColumn ? findColumnNamed(*sortColumn) : FindColumn::File;
    if (!column) {
        QStringList names;
        for (const FindColumnInfo &info : findColumns)
            names << QLatin1String(info.option);
        print(stderr, QStringLiteral("tarnwick: --sort takes %1, not \"%2\"\n").arg(names.join(QStringLiteral(", ")), *sortColumn).toUtf8());
        return 2;
    }
    const GameInstallations games = GameInstallations::ofProcess(HostEnvironment::ofProcess());
    // No installation gives status 1, not 2: the command itself was well formed.
    const Installation *game = games.startUp();
    if (!game) {
        print(stderr, "tarnwick: no installation of the game was found\n");
        return 1;
    }
    const GameCatalog catalog = gameCatalogOf(*game);
    MapChecks checks(games);
    QList<FoundMap> maps = FindMap::mapsIn(PackageIndex::mapFoldersOf(*game, game->mapsFolder), game->gameFolder);
    QList<FoundMapKeys> keys;
    QStringList fields; // whether each will load
    for (FoundMap &map : maps) {
        const MapInfo info = readMapInfoFile(map.hostPath, MapReading::WithImports);
        const QString field = checks.loadField(HostPath(map.hostPath), info);
        FindMapModel::fill(map, info, info.defaultGameType.isEmpty() ? QString() : catalog.shownNameOf(info.defaultGameType));
        // A map that loads, or whose loading is "unknown", gets no problem. An empty field falls
        // back to the reader's own reason.
        map.loadProblem = field == u"ok" || field == u"unknown" ? QString() : field.isEmpty() ? info.whyNot : field;
        keys << FoundMapKeys::of(map);
        fields << (field.isEmpty() ? QStringLiteral("damaged") : field);
    }
    // All the words are joined with spaces and parsed as one text, as the window's find field
    // would take it.
    const MapFilter filter = MapFilter::parse(words.join(u' '));
    QList<int> shown;
    for (int index = 0; index < maps.size(); ++index) {
        if (filter.matches(maps[index], keys[index].searched))
            shown << index;
    }
    sortFoundMaps(shown, maps, keys, *column, Qt::AscendingOrder);
    // With random, the sorted list shrinks to one chosen index. An empty list stays empty and
    // gives status 1.
    if (random && !shown.isEmpty())
        shown = {pickAtRandom(shown, -1, *QRandomGenerator::global())};
    for (const int index : std::as_const(shown)) {
        const FoundMap &map = maps[index];
        print(stdout, map.hostPath);
        print(stdout, (u'\t' + map.title + u'\t' + map.author + u'\t' + map.players + u'\t' + map.gameType + u'\t' + fields[index] + u'\n').toUtf8());
    }
    return shown.isEmpty() ? 1 : 0;
}
