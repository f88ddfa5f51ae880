#pragma once

#include "platform/views.h"

#include <QListView>

class FileSystem;
class FolderRows;

// The folder view: the drive's root, the folders above the current one and the folders in
// it, indented; a double click or Enter opens a folder.
class FolderListView : public QListView, public FolderView
{
    Q_OBJECT
public:
    FolderListView(FileSystem &fileSystem, QWidget *parent = nullptr);

    QString path() const override { return m_path; }
    void setPath(const QString &path) override;

    // The rows as shown, with their indents, and the folder each one opens.
    int rowCount() const;
    QString rowText(int row) const;
    QString rowTarget(int row) const;
    int currentRow() const;
    void openRow(int row);

signals:
    // Raised before setPath returns, whenever the path changes.
    void pathChanged();

private:
    FileSystem &m_fileSystem;
    FolderRows *m_rows;
    QString m_path;
};
