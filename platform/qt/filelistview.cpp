/*
 * Lists one folder's files that match the pattern through MapListModel and drives two things from
 * that list: a map tip, shown by tool-tip events or by keyboard moves, and reading ahead of the
 * rows in sight. Each change that can alter what is in sight (a refill, a scroll or a resize)
 * restarts a zero-interval single-shot timer, so the read-ahead runs once after the event loop
 * settles. MapInfoStore's ready signal refreshes a shown tip when its row's map has been read.
 */
#include "platform/qt/filelistview.h"

#include "platform/files/filesystem.h"
#include "platform/files/hostnames.h"
#include "platform/files/logging.h"
#include "platform/platformerror.h"
#include "platform/qt/maplistmodel.h"
#include "platform/qt/maptip.h"
#include "platform/files/shownfiles.h"
#include "platform/files/wildcard.h"
#include "platform/files/winpath.h"

#include <QHelpEvent>
#include <QKeyEvent>

FileListView::FileListView(FileSystem &fileSystem, QWidget *parent)
    : QListView(parent)
    , m_fileSystem(fileSystem)
    , m_model(new MapListModel(m_mapInfo, this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Mouse tracking delivers MouseMove with no button held, which viewportEvent needs in order to
    // hide the tip when the pointer leaves the tip's row.
    viewport()->setMouseTracking(true);
    connect(this, &QListView::doubleClicked, this, &FileListView::fileDoubleClicked);
    connect(&m_mapInfo, &MapInfoStore::ready, this, &FileListView::mapRead);
    // The rows in sight are read once the view has settled: after a fill, a scroll or a resize.
    m_readSoon.setSingleShot(true);
    m_readSoon.setInterval(0);
    connect(&m_readSoon, &QTimer::timeout, this, &FileListView::readMapsInSight);
}

FileListView::~FileListView() = default;

void FileListView::setPath(const QString &path)
{
    m_path = path;
    refill();
}

void FileListView::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    refill();
}

void FileListView::refill()
{
    QStringList names;
    try {
        names = shownFiles(m_fileSystem.list(parseWinPath(m_path)), m_pattern);
    } catch (const PlatformError &error) {
        qCDebug(filesLog) << "the map list shows as empty:" << error.message(); // a folder that cannot be listed
    }
    hideTip();
    // The host folder is looked up only when there are names. An empty host folder makes every
    // row's host path empty, so no map of that list is asked for.
    m_model->setNames(names, names.isEmpty() ? QByteArray() : hostFolder());
    // Deferring to the timer lets the view lay out the new rows first, so indexAt in
    // readMapsInSight finds them.
    m_readSoon.start();
}

// A folder that cannot be resolved, whether by a throw or by no result, gives empty bytes, which
// MapListModel treats as unreachable.
QByteArray FileListView::hostFolder() const
{
    try {
        if (const auto folder = m_fileSystem.hostFolder(parseWinPath(m_path)))
            return folder->bytes();
    } catch (const PlatformError &) {
    }
    return {};
}

int FileListView::count() const
{
    return m_model->rowCount();
}

QString FileListView::selectedName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

bool FileListView::selectName(const QString &name)
{
    // A linear scan with an exact, case-sensitive comparison; the first matching row wins.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->name(row) == name) {
            const QModelIndex index = m_model->index(row);
            setCurrentIndex(index);
            scrollTo(index);
            return true;
        }
    }
    return false;
}

QByteArray FileListView::selectedHostPath() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QByteArray() : m_model->hostPath(selected.first().row());
}

const MapTip *FileListView::shownTip() const
{
    return m_tip && m_tip->isVisible() ? m_tip : nullptr;
}

// A map's tip replaces the view's own tool tip over its row; elsewhere the view's stands.
bool FileListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            showTip(index, help->globalPos());
            // Returning true here keeps QListView from showing its own tool tip over a row.
            return true;
        }
        hideTip();
        break;
    }
    case QEvent::MouseMove:
        if (m_tipIndex.isValid() && indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()) != m_tipIndex)
            hideTip();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        hideTip();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    // The flag brackets the base handler, so currentChanged shows the tip only for keyboard moves,
    // not for clicks or for setCurrentIndex calls from selectName.
    m_movingByKey = true;
    QListView::keyPressEvent(event);
    m_movingByKey = false;
}

// A move with the keyboard shows the tip of the row it lands on, as resting the pointer would.
void FileListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (!m_movingByKey)
        return;
    if (!current.isValid()) {
        hideTip();
        return;
    }
    const QRect row = visualRect(current);
    // The tip is anchored at the row's bottom edge, one row height in from its left edge, e.g. a
    // row at x 0 that is 18 pixels high anchors at x 18, as if the pointer rested there.
    showTip(current, viewport()->mapToGlobal(QPoint(row.left() + row.height(), row.bottom())));
}

void FileListView::focusOutEvent(QFocusEvent *event)
{
    hideTip();
    QListView::focusOutEvent(event);
}

void FileListView::hideEvent(QHideEvent *event)
{
    hideTip();
    QListView::hideEvent(event);
}

void FileListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    m_readSoon.start();
}

void FileListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_readSoon.start();
}

void FileListView::showTip(const QModelIndex &index, const QPoint &globalPos)
{
    if (!m_tip)
        m_tip = new MapTip(this);
    m_tipIndex = index;
    // Passing urgent makes askFor send the request to the store even when this row was already
    // asked for. The tip shows what is known now, and mapRead refreshes it once the store reports
    // the map.
    m_tip->showFor(m_model->name(index.row()), m_model->info(index.row(), true), globalPos);
}

void FileListView::hideTip()
{
    m_tipIndex = QPersistentModelIndex();
    if (m_tip)
        m_tip->hide();
}

void FileListView::mapRead(const QByteArray &hostPath)
{
    const int row = m_model->rowOf(hostPath);
    // Only a visible tip still on the row that was read is refreshed; a path outside the current
    // fill gives row -1, which never equals a valid index's row.
    if (m_tip && m_tip->isVisible() && m_tipIndex.isValid() && m_tipIndex.row() == row)
        m_tip->refresh(m_model->name(row), m_model->info(row));
}

void FileListView::readMapsInSight()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // Points one pixel inside the viewport's top and bottom edges find the first and last rows in
    // sight. When the rows end above the bottom, the last row is used instead, e.g. 5 rows in a
    // tall view prefetch rows 0 to 4.
    const QModelIndex top = indexAt(QPoint(1, 1));
    const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    m_model->prefetch(first, bottom.isValid() ? bottom.row() : rows - 1);
}
