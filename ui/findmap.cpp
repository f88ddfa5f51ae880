/*
 * Gathers the maps of the folders to search, opens the find window over the hidden main window,
 * and acts on the window's choice once it has closed. `open` builds a model over the map list's
 * information store, restores the saved sort before filling it from `mapsIn`, and lets the first
 * paint start the reading of the maps. After the modal loop it saves the window's place and sort,
 * shows the main window again, and only then plays the map, opens it with options, or shows it in
 * the list through `showInList`.
 */
#include "ui/findmap.h"

#include "core/maplauncher.h"
#include "platform/files/datafolder.h"
#include "platform/files/filesystem.h"
#include "platform/games/gamecatalog.h"
#include "platform/games/installations.h"
#include "platform/games/playrecord.h"
#include "platform/qt/filelistview.h"
#include "platform/platformerror.h"
#include "platform/qt/qtplatform.h"
#include "platform/views.h"
#include "ui/findmapmodel.h"

#include <QSet>
#include <QSettings>

namespace {

// Tarnwick/findmap.ini in the user's configuration folder: the window's place and its sort.
class FindMapSettings : public QSettings
{
public:
    // Every instance opens the same file, so the one made in `open` reads the saved values and
    // writes them back after the window closes.
    FindMapSettings()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnwick"), QStringLiteral("findmap"))
    {
    }
};

} // namespace

FindMap::FindMap(QtPlatform &platform, WindowOps &window, FolderView &folders, FileListView &maps, MapLauncher &launcher,
                 PlayWithOptions playWithOptions)
    : m_platform(platform)
    , m_window(window)
    , m_folders(folders)
    , m_maps(maps)
    , m_launcher(launcher)
    , m_playWithOptions(std::move(playWithOptions))
{
}

QList<FoundMap> FindMap::mapsIn(const QList<HostPath> &folders, const HostPath &gameFolder)
{
    // With no game folder there is no record to read, so every map keeps a default entry: not a
    // favourite and never played.
    const QHash<QString, PlayRecord::Map> record = gameFolder.isEmpty() ? QHash<QString, PlayRecord::Map>()
                                                                        : PlayRecord(tarnwickDataFolder(), gameFolder).maps();
    QList<FoundMap> maps;
    QSet<QString> seen; // the game loads the first map of a name
    KeptFolderNames listing;
    for (const HostPath &folder : folders) {
        for (const KeptFolderNames::Entry &entry : listing.entriesOf(folder)) {
            // Folders and files whose lower-cased name does not end in ".unr" are skipped, so
            // "DM-Deck.UNR" counts as a map.
            if (entry.isFolder || !entry.name.toLower().endsWith(".unr"))
                continue;
            FoundMap map;
            map.fileName = HostNames::toText(entry.name);
            // A map whose key was already seen in an earlier folder is left out, so the order of
            // `folders` decides which copy is listed: with A/DM-X.unr and B/DM-X.unr only A's
            // appears.
            const QString key = PlayRecord::keyOf(map.fileName);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            // The path is built from the entry's own name rather than its text form, so the map
            // can be found on disk again.
            map.hostPath = (folder / entry.name).bytes();
            const PlayRecord::Map kept = record.value(key);
            map.favourite = kept.favourite;
            map.lastPlayed = kept.lastPlayed;
            maps.append(std::move(map));
        }
    }
    return maps;
}

void FindMap::open()
{
    const Installation *game = m_platform.installationToStart();
    // Without an installation the folder is empty, so no record is read and `keepFavourite` always
    // fails.
    const HostPath gameFolder = game ? game->gameFolder : HostPath();
    const GameCatalog catalog = m_platform.matchCatalog();
    FindMapModel model(m_maps.mapInfo(), [&catalog](const QString &gameClass) { return catalog.shownNameOf(gameClass); });
    FindMapSettings settings;
    // The sort is set before the maps, so `setMaps` sorts once in the saved order; a saved column
    // out of range is ignored by `sort`, leaving the file-name order.
    model.sort(settings.value(QStringLiteral("sortColumn"), int(FindColumn::File)).toInt(),
               Qt::SortOrder(settings.value(QStringLiteral("sortOrder"), int(Qt::AscendingOrder)).toInt()));
    model.setMaps(mapsIn(m_platform.mapFoldersToFind(), gameFolder));

    const PlayRecord record(tarnwickDataFolder(), gameFolder);
    // A mark is kept only when there is an installation and the record's `setFavourite` returns an
    // empty result; only then does the window change the model.
    const auto keepFavourite = [&record, game](const FoundMap &map, bool favourite) {
        return game && record.setFavourite(map.fileName, favourite).isEmpty();
    };
    FindMapWindow window(model, keepFavourite);
    // The rows are shown at once by their file names; what the maps tell fills them after.
    QObject::connect(&window, &FindMapWindow::firstPainted, &model, &FindMapModel::readMaps);
    window.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    window.restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    // The main window stays hidden for the whole modal loop and is shown again before the chosen
    // action runs.
    m_window.hide();
    window.exec();
    settings.setValue(QStringLiteral("geometry"), window.saveGeometry());
    settings.setValue(QStringLiteral("sortColumn"), int(model.sortColumn()));
    settings.setValue(QStringLiteral("sortOrder"), int(model.sortOrder()));
    m_window.show();

    // The reference stays valid while `window` lives, which is to the end of `open`.
    const FoundMap &map = window.chosen();
    switch (window.action()) {
    case FindMapWindow::Action::None:
        break;
    case FindMapWindow::Action::Play:
        m_launcher.launchMap(map.fileName);
        break;
    case FindMapWindow::Action::PlayWithOptions:
        m_playWithOptions(map.fileName, map.hostPath);
        break;
    case FindMapWindow::Action::ShowInList:
        showInList(map);
        break;
    }
}

// The map's folder in the folder view, the list following it, and the map selected there.
void FindMap::showInList(const FoundMap &map)
{
    // An empty result means the folder cannot be named as a drive path, and nothing is shown.
    const QString folder = m_platform.fileSystem().drives().windowsPathOf(HostPath(map.hostPath).parent());
    if (folder.isEmpty())
        return;
    try {
        // A folder that cannot be opened throws; the list is then left as it was.
        m_folders.setPath(folder);
    } catch (const PlatformError &) {
        return;
    }
    // The list follows the folder view, so the name can be selected only after the folder is set.
    m_maps.selectName(map.fileName);
    m_maps.setFocus();
}
