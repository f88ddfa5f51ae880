/*
 * A table model over the maps of the find window. `m_maps` holds every map in the order given,
 * `m_keys` their search and sort keys at the same indices, `m_byHostPath` the index of each path,
 * and `m_shown` the indices of the maps the filter keeps, in sort order; a row is a position in
 * `m_shown`. `setMaps` takes what the store already holds, `readMaps` asks for the rest, and each
 * answer updates one map and its keys and starts a 100 ms timer whose `reorder` filters and sorts
 * once for the whole burst.
 */
#include "ui/findmapmodel.h"

#include "platform/mapinfo/mapinfostore.h"
#include "platform/qt/maplistmodel.h"

#include <QLocale>

FindMapModel::FindMapModel(MapInfoStore &store, std::function<QString(const QString &)> gameTypeName, QObject *parent)
    : QAbstractTableModel(parent)
    , m_store(store)
    , m_gameTypeName(std::move(gameTypeName))
{
    // Single-shot and started only when idle, so reads arriving within 100 ms cause one reorder.
    m_reorder.setSingleShot(true);
    m_reorder.setInterval(100);
    connect(&m_reorder, &QTimer::timeout, this, &FindMapModel::reorder);
    // The store announces every path it reads; `mapRead` ignores those not listed.
    connect(&m_store, &MapInfoStore::ready, this, &FindMapModel::mapRead);
}

void FindMapModel::setMaps(QList<FoundMap> maps)
{
    beginResetModel();
    m_maps = std::move(maps);
    m_keys.clear();
    m_byHostPath.clear();
    m_keys.reserve(m_maps.size());
    for (int index = 0; index < m_maps.size(); ++index) {
        FoundMap &map = m_maps[index];
        // Should two maps share a path, the later index wins.
        m_byHostPath.insert(map.hostPath, index);
        if (const std::optional<MapInfo> info = m_store.find(map.hostPath))
            take(map, *info);
        // Keys are appended in step with `m_maps`, so `m_keys[i]` always belongs to `m_maps[i]`.
        m_keys.append(FoundMapKeys::of(map));
    }
    // Filtering and sorting happen inside the reset, so views see the rows only in their final
    // order.
    m_shown.clear();
    for (int index = 0; index < m_maps.size(); ++index) {
        if (m_filter.matches(m_maps[index], m_keys[index].searched))
            m_shown.append(index);
    }
    sortFoundMaps(m_shown, m_maps, m_keys, m_sortColumn, m_sortOrder);
    endResetModel();
    emit shownChanged();
}

void FindMapModel::readMaps()
{
    // Answers come back through the store's `ready` signal, handled by `mapRead`.
    for (const FoundMap &map : std::as_const(m_maps))
        m_store.request(map.hostPath, false, false);
}

void FindMapModel::fill(FoundMap &map, const MapInfo &info, const QString &gameTypeName)
{
    map.read = true;
    map.title = info.title;
    map.author = info.author;
    map.players = info.idealPlayerCount;
    // A readable map, or one with a stated load problem, shows `loadProblem`, which may be empty;
    // an unreadable map with no stated problem shows `whyNot` instead.
    map.loadProblem = info.readable || !info.loadProblem.isEmpty() ? info.loadProblem : info.whyNot;
    map.gameType = gameTypeName;
}

void FindMapModel::take(FoundMap &map, const MapInfo &info)
{
    QString name;
    // Each class is named through `m_gameTypeName` once and cached; without that function the
    // class itself is shown, and an empty class gives an empty name.
    if (!info.defaultGameType.isEmpty()) {
        auto known = m_gameTypeNames.find(info.defaultGameType);
        if (known == m_gameTypeNames.end())
            known = m_gameTypeNames.insert(info.defaultGameType, m_gameTypeName ? m_gameTypeName(info.defaultGameType) : info.defaultGameType);
        name = *known;
    }
    fill(map, info, name);
}

void FindMapModel::mapRead(const QByteArray &hostPath)
{
    const auto found = m_byHostPath.constFind(hostPath);
    // A path not listed, or one the store has nothing for, changes nothing.
    const std::optional<MapInfo> info = found == m_byHostPath.cend() ? std::nullopt : m_store.find(hostPath);
    if (!info)
        return;
    take(m_maps[*found], *info);
    // No `dataChanged` is sent here; the `layoutChanged` of the timed reorder makes the views
    // fetch the rows again.
    m_keys[*found] = FoundMapKeys::of(m_maps[*found]);
    if (!m_reorder.isActive())
        m_reorder.start();
}

void FindMapModel::setFilter(const QString &text)
{
    m_filter = MapFilter::parse(text);
    reorder();
}

void FindMapModel::sort(int column, Qt::SortOrder order)
{
    // The view's column index is turned into a `FindColumn` through `findColumns`; indices outside
    // the table are ignored.
    if (column < 0 || column >= findColumnCount)
        return;
    m_sortColumn = findColumns[column].column;
    m_sortOrder = order;
    reorder();
}

void FindMapModel::reorder()
{
    // Stopping the timer lets a direct reorder stand in for a pending one.
    m_reorder.stop();
    QList<int> shown;
    shown.reserve(m_maps.size());
    for (int index = 0; index < m_maps.size(); ++index) {
        if (m_filter.matches(m_maps[index], m_keys[index].searched))
            shown.append(index);
    }
    sortFoundMaps(shown, m_maps, m_keys, m_sortColumn, m_sortOrder);
    // Only a change in count signals `shownChanged`: the same number of different maps does not.
    const bool countChanged = shown.size() != m_shown.size();
    emit layoutAboutToBeChanged();
    // Each persistent index is remembered by its map before the rows change, then moved to that
    // map's new row in the same column; a map the filter now leaves out gets an invalid index, so
    // its selection drops.
    const QModelIndexList before = persistentIndexList();
    QList<int> mapsBefore;
    for (const QModelIndex &index : before)
        mapsBefore << mapIndexAt(index.row());
    m_shown = std::move(shown);
    QHash<int, int> rowOf;
    for (int row = 0; row < m_shown.size(); ++row)
        rowOf.insert(m_shown[row], row);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const int row = rowOf.value(mapsBefore[i], -1);
        after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    if (countChanged)
        emit shownChanged();
}

void FindMapModel::setFavourite(int row, bool favourite)
{
    const int mapIndex = mapIndexAt(row);
    // A row out of range gives -1 and is ignored.
    if (mapIndex < 0)
        return;
    m_maps[mapIndex].favourite = favourite;
    emit dataChanged(index(row, 0), index(row, findColumnCount - 1));
    // A mark can change which rows a "fav:yes" filter keeps or the order by the favourite column,
    // so the rows are filtered and sorted again.
    reorder();
}

int FindMapModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int FindMapModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : findColumnCount;
}

QString FindMapModel::cellText(const FoundMap &map, FindColumn column)
{
    switch (column) {
    case FindColumn::Favourite:
        return map.favourite ? QStringLiteral("\u2605") : QString();
    case FindColumn::File:
        return map.fileName;
    case FindColumn::Title:
        return map.title;
    case FindColumn::Author:
        return map.author;
    case FindColumn::Players:
        return map.players;
    case FindColumn::GameType:
        return map.gameType;
    case FindColumn::Loads:
        return map.loadProblem;
    case FindColumn::LastPlayed:
        // A map never played shows nothing; otherwise the time is turned to local time and written
        // in the locale's short format.
        return map.lastPlayed.isValid() ? QLocale().toString(map.lastPlayed.toLocalTime(), QLocale::ShortFormat) : QString();
    }
    return {};
}

QVariant FindMapModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const FoundMap &map = mapAt(index.row());
    const FindColumn column = findColumns[index.column()].column;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(map, column);
    case Qt::AccessibleTextRole:
        // A screen reader hears "favourite" rather than the star, and nothing for a map not
        // marked.
        return column == FindColumn::Favourite ? (map.favourite ? QStringLiteral("favourite") : QString()) : cellText(map, column);
    case Qt::AccessibleDescriptionRole: {
        // As the main list describes its rows.
        MapInfo info;
        info.title = map.title;
        info.author = map.author;
        info.idealPlayerCount = map.players;
        info.loadProblem = map.loadProblem;
        return MapListModel::description(info);
    }
    case Qt::TextAlignmentRole:
        return column == FindColumn::Favourite ? QVariant(Qt::AlignCenter) : QVariant();
    default:
        return {};
    }
}

QVariant FindMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range take the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= findColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(findColumns[section].title);
    if (role == Qt::AccessibleTextRole && findColumns[section].column == FindColumn::Favourite)
        return QStringLiteral("Favourite");
    return {};
}
