#include "folderlistview.h"

#include "filesystem.h"
#include "platformerror.h"
#include "winpath.h"

#include <QPainter>

namespace {

constexpr int pathRole = Qt::UserRole;

QStringList sortedIgnoringCase(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// The names below the drive's root as they are on disk, from the folder's host path.
QStringList namesOnDisk(const QString &hostFolder, const QString &hostRoot, qsizetype depth)
{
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

FolderListView::FolderListView(FileSystem &fileSystem, QWidget *parent)
    : QListWidget(parent)
    , m_fileSystem(fileSystem)
{
    setIconSize(QSize(12, 12));
    connect(this, &QListWidget::itemActivated, this, &FolderListView::openItem);
}

void FolderListView::setPath(const QString &path)
{
    const WinPath folder = parseWinPath(path);
    const auto host = m_fileSystem.hostFolder(folder);
    if (!host)
        throw PlatformError(QStringLiteral("Path not found: \"%1\"").arg(path));

    QStringList subfolders;
    for (const FolderEntry entry : m_fileSystem.list(folder)) {
        if (entry.isFolder && !entry.name.startsWith(u'.'))
            subfolders.append(entry.name.toString());
    }
    const QString root = m_fileSystem.drives().recordedRoot(folder.drive);
    fill(namesOnDisk(*host, root, folder.components.size()), sortedIgnoringCase(subfolders), path[0]);

    const QString text = folder.text(path[0]);
    if (text != m_path) {
        m_path = text;
        emit pathChanged();
    }
}

void FolderListView::fill(const QStringList &realNames, const QStringList &subfolders, QChar drive)
{
    clear();
    static const QIcon open = folderIcon(true);
    static const QIcon closed = folderIcon(false);
    auto addRow = [this](const QIcon &icon, int depth, const QString &name, const QString &target) {
        auto *item = new QListWidgetItem(icon, QString(depth * 2, u' ') + name, this);
        item->setData(pathRole, target);
        return item;
    };

    QString target = QString(drive) + QStringLiteral(":\\");
    addRow(open, 0, target, target);
    for (int depth = 0; depth < realNames.size(); ++depth) {
        target += (depth ? QStringLiteral("\\") : QString()) + realNames[depth];
        addRow(open, depth + 1, realNames[depth], target);
    }
    setCurrentRow(count() - 1);
    const QString prefix = target.endsWith(u'\\') ? target : target + u'\\';
    for (const QString &name : subfolders)
        addRow(closed, int(realNames.size()) + 1, name, prefix + name);
}

void FolderListView::openItem(QListWidgetItem *item)
{
    try {
        setPath(item->data(pathRole).toString());
    } catch (const PlatformError &) {
        // The folder went away since it was listed; show what is there now.
        try {
            setPath(m_path);
        } catch (const PlatformError &) {
        }
    }
}
