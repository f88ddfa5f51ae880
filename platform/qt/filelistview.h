#pragma once

#include "platform/mapinfo/mapinfostore.h"
#include "platform/views.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

class FileSystem;
class MapListModel;
class MapTip;

// The file view: the files of one folder whose names match a pattern, sorted ignoring case.
// Resting the pointer on a map, or moving to it with the keyboard, shows what the map file
// tells of itself; the maps in sight are read ahead on helper threads.
class FileListView : public QListView, public FileView
{
    Q_OBJECT
public:
    FileListView(FileSystem &fileSystem, QWidget *parent = nullptr);
    ~FileListView() override;

    void setPath(const QString &path) override;
    QString path() const override { return m_path; }
    void setPattern(const QString &pattern) override;
    QString pattern() const override { return m_pattern; }
    int count() const override;
    QString selectedName() const override;
    // The host's path of the selected file; empty when none is selected.
    QByteArray selectedHostPath() const;
    // Selects the file of that name and scrolls to it; false when the list has none.
    bool selectName(const QString &name);

    MapInfoStore &mapInfo() { return m_mapInfo; }
    // The tip shown for a map, when one is.
    const MapTip *shownTip() const;

signals:
    void fileDoubleClicked();

protected:
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refill();
    QByteArray hostFolder() const;
    void showTip(const QModelIndex &index, const QPoint &globalPos);
    void hideTip();
    void mapRead(const QByteArray &hostPath);
    void readMapsInSight();

    FileSystem &m_fileSystem;
    MapInfoStore m_mapInfo;
    MapListModel *m_model;
    MapTip *m_tip = nullptr; // made at its first showing
    QPersistentModelIndex m_tipIndex;
    QTimer m_readSoon;
    bool m_movingByKey = false;
    QString m_path;
    QString m_pattern = QStringLiteral("*.unr");
};
