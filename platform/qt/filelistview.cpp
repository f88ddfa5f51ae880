#include "platform/qt/filelistview.h"

#include "platform/filesystem.h"
#include "platform/platformerror.h"
#include "platform/shownfiles.h"
#include "platform/wildcard.h"
#include "platform/winpath.h"

#include <QStringListModel>

FileListView::FileListView(FileSystem &fileSystem, QWidget *parent)
    : QListView(parent)
    , m_fileSystem(fileSystem)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    connect(this, &QListView::doubleClicked, this, &FileListView::fileDoubleClicked);
}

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
    } catch (const PlatformError &) {
        // A folder that cannot be listed shows as empty.
    }
    m_model->setStringList(names);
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
