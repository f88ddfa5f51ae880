/*
 * Holds one folder's map names and asks MapInfoStore for each map's information by its host path,
 * remembering in m_rows which row each path was asked for. When the store reports a map as read,
 * that row emits dataChanged for its accessible description. setNames clears m_rows, so a new fill
 * asks for every row again.
 */
#include "platform/qt/maplistmodel.h"

#include "platform/files/hostnames.h"
#include "platform/mapinfo/mapinfostore.h"

MapListModel::MapListModel(MapInfoStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(&m_store, &MapInfoStore::ready, this, &MapListModel::mapRead);
}

void MapListModel::setNames(const QStringList &names, const QByteArray &hostFolder)
{
    beginResetModel();
    m_names = names;
    m_hostFolder = hostFolder;
    m_rows.clear();
    endResetModel();
}

int MapListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant MapListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_names[index.row()];
    case Qt::AccessibleDescriptionRole: {
        const std::optional<MapInfo> known = info(index.row());
        return known ? description(*known) : QString();
    }
    default:
        return {};
    }
}

QByteArray MapListModel::hostPath(int row) const
{
    if (m_hostFolder.isEmpty())
        return {};
    QByteArray path = m_hostFolder;
    path += '/';
    HostNames::appendBytes(path, m_names[row]);
    return path;
}

QByteArray MapListModel::askFor(int row, bool urgent) const
{
    const QByteArray path = hostPath(row);
    // A row is asked for once per fill unless the request is urgent; an urgent request goes to the
    // store even for a row already asked for.
    if (!path.isEmpty() && (urgent || !m_rows.contains(path))) {
        m_rows.insert(path, row);
        m_store.request(path, urgent);
    }
    return path;
}

std::optional<MapInfo> MapListModel::info(int row, bool urgent) const
{
    if (row < 0 || row >= m_names.size())
        return std::nullopt;
    const QByteArray path = askFor(row, urgent);
    return path.isEmpty() ? std::nullopt : m_store.find(path);
}

void MapListModel::prefetch(int first, int last) const
{
    // The range is clamped to the rows that exist, e.g. prefetch(-2, 50) over 10 names asks for
    // rows 0 to 9.
    for (int row = std::max(first, 0); row <= last && row < m_names.size(); ++row)
        askFor(row, false);
}

void MapListModel::mapRead(const QByteArray &hostPath)
{
    // A path from before the last setNames is not in m_rows, gives -1 and changes no row.
    const int row = rowOf(hostPath);
    if (row >= 0) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::AccessibleDescriptionRole});
    }
}

QString MapListModel::description(const MapInfo &info)
{
    // Empty fields are skipped, e.g. a title and a load problem alone give "T, will not load: P".
    QStringList parts;
    if (!info.title.isEmpty())
        parts.append(info.title);
    if (!info.author.isEmpty())
        parts.append(QStringLiteral("by ") + info.author);
    if (!info.idealPlayerCount.isEmpty())
        parts.append(info.idealPlayerCount + QStringLiteral(" players"));
    if (!info.loadProblem.isEmpty())
        parts.append(QStringLiteral("will not load: ") + info.loadProblem);
    return parts.join(QStringLiteral(", "));
}
