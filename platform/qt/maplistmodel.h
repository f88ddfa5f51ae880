#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <optional>

class MapInfoStore;
struct MapInfo;

// The map files of one folder, by name, with what each map tells of itself once it is read:
// the accessible description of a row reads "TITLE, by AUTHOR, COUNT players".
class MapListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    MapListModel(MapInfoStore &store, QObject *parent = nullptr);

    // The names, and the host folder that holds them (empty when it cannot be reached).
    void setNames(const QStringList &names, const QByteArray &hostFolder);
    QString name(int row) const { return m_names.value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // What is known of the map in that row; asks for it when it has not been asked for since
    // the list was filled.
    std::optional<MapInfo> info(int row, bool urgent = false) const;
    // Asks for the rows' information without waiting for it.
    void prefetch(int first, int last) const;
    // The row whose map that is, or -1.
    int rowOf(const QByteArray &hostPath) const { return m_rows.value(hostPath, -1); }
    // The host's path of the map in that row; empty when its folder cannot be reached.
    QByteArray hostPath(int row) const;

    static QString description(const MapInfo &info);

private:
    void mapRead(const QByteArray &hostPath);
    QByteArray askFor(int row, bool urgent) const;

    MapInfoStore &m_store;
    QStringList m_names;
    QByteArray m_hostFolder;
    mutable QHash<QByteArray, int> m_rows; // the rows asked for since the list was filled
};
