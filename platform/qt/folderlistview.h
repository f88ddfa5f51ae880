#pragma once

#include "views.h"

#include <QListWidget>

class FileSystem;

// The folder view: the drive's root, the folders above the current one and the folders in
// it, indented; a double click or Enter opens a folder.
class FolderListView : public QListWidget, public FolderView
{
    Q_OBJECT
public:
    FolderListView(FileSystem &fileSystem, QWidget *parent = nullptr);

    QString path() const override { return m_path; }
    void setPath(const QString &path) override;

signals:
    // Raised before setPath returns, whenever the path changes.
    void pathChanged();

private:
    void fill(const QStringList &realNames, const QStringList &subfolders, QChar drive);
    void openItem(QListWidgetItem *item);

    FileSystem &m_fileSystem;
    QString m_path;
};
