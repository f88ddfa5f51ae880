#pragma once

#include "core/mapfinder.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QTimer>
#include <functional>

class MapInfoStore;
struct MapInfo;

// The maps "Find Map" lists: every map at once by its file name, its title, author, players,
// game type and whether it will load as the map reader gives them (the tips' store, off the
// window's thread), shown as the find field and the sort ask.
class FindMapModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // `gameTypeName` names a game type's class as the game's menus show it.
    FindMapModel(MapInfoStore &store, std::function<QString(const QString &gameClass)> gameTypeName, QObject *parent = nullptr);

    // The maps to list, each with what the player's record keeps of it and what the store
    // keeps of it already.
    void setMaps(QList<FoundMap> maps);
    // Asks the store for every map's information; each map read fills its row as it comes.
    void readMaps();
    void setFilter(const QString &text);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    FindColumn sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int total() const { return int(m_maps.size()); }
    const QList<int> &shown() const { return m_shown; }
    // The map in that row, and the row of the map of that index (-1 when it is not shown).
    const FoundMap &mapAt(int row) const { return m_maps[m_shown[row]]; }
    int mapIndexAt(int row) const { return m_shown.value(row, -1); }
    int rowOfMap(int mapIndex) const { return int(m_shown.indexOf(mapIndex)); }
    void setFavourite(int row, bool favourite);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a map's cell in the column, as the table and the command line show it.
    static QString cellText(const FoundMap &map, FindColumn column);
    // Takes what the reader gave of the map; its game type as `gameTypeName` names it.
    static void fill(FoundMap &map, const MapInfo &info, const QString &gameTypeName);

signals:
    // The rows shown changed: another filter, or maps read that it now keeps or leaves out.
    void shownChanged();

private:
    void mapRead(const QByteArray &hostPath);
    void take(FoundMap &map, const MapInfo &info);
    // Filters and sorts again; the selection and the current row stay on their maps.
    void reorder();

    MapInfoStore &m_store;
    std::function<QString(const QString &)> m_gameTypeName;
    QHash<QString, QString> m_gameTypeNames; // by class, as asked
    QList<FoundMap> m_maps;
    QList<FoundMapKeys> m_keys;
    QHash<QByteArray, int> m_byHostPath;
    QList<int> m_shown;
    MapFilter m_filter;
    FindColumn m_sortColumn = FindColumn::File;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Maps read in a burst are shown together, at most ten times a second.
    QTimer m_reorder;
};
