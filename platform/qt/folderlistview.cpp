/*
 * Builds the folder view's rows for one path in a single model reset. The rows are the drive's
 * root, one indented row per folder down to the current one (spelled as on disk), then the current
 * folder's subfolders sorted ignoring case. Each row carries the path it opens, and activating a
 * row calls setPath with that path. pathChanged fires only when the path's text changes.
 */
#include "platform/qt/folderlistview.h"

#include "platform/files/filesystem.h"
#include "platform/platformerror.h"
#include "platform/files/sortednames.h"
#include "platform/files/winpath.h"

#include <QAbstractListModel>
#include <QPainter>

#include <vector>

namespace {

// The names below the drive's root as they are on disk, from the folder's host path.
QStringList namesOnDisk(const QString &hostFolder, const QString &hostRoot, qsizetype depth)
{
    // Skipping the root's length leaves the part below the drive's root, and splitting on '/'
    // drops empty parts, e.g. "/mnt/c/Maps/DM" with root "/mnt/c" gives "Maps", "DM". Only the
    // last depth names are kept.
    QStringList names = hostFolder.mid(hostRoot.size()).split(u'/', Qt::SkipEmptyParts);
    return names.mid(names.size() - depth);
}

// A small folder drawn here: the style's theme icons cost a search of the icon themes at
// start-up, and the list only needs two plain marks.
QIcon folderIcon(bool open)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(120, 96, 40));
    painter.setBrush(QColor(232, 196, 96));
    painter.drawRect(1, 1, 4, 2);
    painter.drawRect(1, 3, 9, 7);
    if (open) {
        painter.setBrush(QColor(248, 224, 140));
        painter.drawPolygon(QPolygon({QPoint(2, 10), QPoint(4, 5), QPoint(11, 5), QPoint(10, 10)}));
    }
    return QIcon(pixmap);
}

} // namespace

// The rows of the folder view, replaced whole for each folder: a folder of a hundred
// thousand subfolders then costs one reset of the view, not one insertion per row.
class FolderRows : public QAbstractListModel
{
public:
    struct Row
    {
        QString text;
        QString target;
        bool open;
    };

    using QAbstractListModel::QAbstractListModel;

    void replace(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    const Row &at(int row) const { return m_rows[size_t(row)]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row &row = at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return row.text;
        case Qt::DecorationRole: {
            // Static locals draw each icon once, on first use, and every row shares it.
            static const QIcon open = folderIcon(true);
            static const QIcon closed = folderIcon(false);
            return row.open ? open : closed;
        }
        default:
            return {};
        }
    }

private:
    std::vector<Row> m_rows;
};

FolderListView::FolderListView(FileSystem &fileSystem, QWidget *parent)
    : QListView(parent)
    , m_fileSystem(fileSystem)
    , m_rows(new FolderRows(this))
{
    setModel(m_rows);
    setIconSize(QSize(12, 12));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListView::activated, this, [this](const QModelIndex &index) { openRow(index.row()); });
}

void FolderListView::setPath(const QString &path)
{
    const WinPath folder = parseWinPath(path);
    const auto host = m_fileSystem.hostFolder(folder);
    if (!host)
        throw PlatformError(PlatformError::Kind::Missing, QStringLiteral("Path not found: \"%1\"").arg(path));

    QStringList subfolders;
    for (const FolderEntry entry : m_fileSystem.list(folder)) {
        // Entries whose host name bytes start with a dot are left out.
        if (entry.isFolder && !entry.bytes.startsWith('.'))
            subfolders.append(entry.name());
    }
    subfolders = sortedIgnoringCase(std::move(subfolders));
    const QString root = m_fileSystem.drives().recordedRoot(folder.drive).text();
    const QStringList above = namesOnDisk(host->text(), root, folder.components.size());

    std::vector<FolderRows::Row> rows;
    rows.reserve(size_t(1 + above.size() + subfolders.size()));
    auto indent = [](qsizetype depth) { return QString(depth * 2, u' '); };
    // The root row's text and target are built from the path's first character, e.g. "C:\".
    QString target = QString(path[0]) + QStringLiteral(":\\");
    rows.push_back({target, target, true});
    for (qsizetype depth = 0; depth < above.size(); ++depth) {
        // Targets grow one component at a time, with no separator added right after the root:
        // "C:\", "C:\Maps", "C:\Maps\DM".
        target += (depth ? QStringLiteral("\\") : QString()) + above[depth];
        rows.push_back({indent(depth + 1) + above[depth], target, true});
    }
    // The last row added so far is the current folder, or the root row when the path is a drive
    // root.
    const int current = int(rows.size()) - 1;
    // At the root the target already ends in a backslash, so a subfolder's target becomes
    // "C:\Name" and not "C:\\Name".
    const QString prefix = target.endsWith(u'\\') ? target : target + u'\\';
    for (const QString &name : subfolders)
        rows.push_back({indent(above.size() + 1) + name, prefix + name, false});
    m_rows->replace(std::move(rows));
    setCurrentIndex(m_rows->index(current));

    // Comparing the normalized text keeps pathChanged from firing when the same folder is listed
    // again, e.g. when openRow falls back to m_path.
    const QString text = folder.text(path[0]);
    if (text != m_path) {
        m_path = text;
        emit pathChanged();
    }
}

int FolderListView::rowCount() const
{
    return m_rows->rowCount();
}

QString FolderListView::rowText(int row) const
{
    return m_rows->at(row).text;
}

QString FolderListView::rowTarget(int row) const
{
    return m_rows->at(row).target;
}

int FolderListView::currentRow() const
{
    return currentIndex().row();
}

void FolderListView::openRow(int row)
{
    try {
        setPath(rowTarget(row));
    } catch (const PlatformError &) {
        // The folder went away since it was listed; show what is there now.
        try {
            // Listing m_path again brings the rows up to date; if that fails too, the view keeps
            // its old rows.
            setPath(m_path);
        } catch (const PlatformError &) {
        }
    }
}
