#pragma once

#include "platform/views.h"

#include <QListView>

class FileSystem;
class QStringListModel;

// The file view: the files of one folder whose names match a pattern, sorted ignoring case.
class FileListView : public QListView, public FileView
{
    Q_OBJECT
public:
    FileListView(FileSystem &fileSystem, QWidget *parent = nullptr);

    void setPath(const QString &path) override;
    QString path() const override { return m_path; }
    void setPattern(const QString &pattern) override;
    QString pattern() const override { return m_pattern; }
    int count() const override;
    QString selectedName() const override;

signals:
    void fileDoubleClicked();

private:
    void refill();

    FileSystem &m_fileSystem;
    QStringListModel *m_model;
    QString m_path;
    QString m_pattern = QStringLiteral("*.unr");
};
