#pragma once

#include "enumeration.h"

class FolderSource;

// The one directory enumeration of the program (FirstEntry / NextEntry), on the host's
// file system through the drive table.
class DirectoryEnumerator : public Enumeration
{
public:
    explicit DirectoryEnumerator(FolderSource &folders);

    QString firstEntry(const QString &pattern, int attributes) override;
    QString nextEntry() override;
    std::optional<FolderKey> folderKey(const QString &folder) override;

private:
    FolderSource &m_folders;
    QStringList m_names;
    qsizetype m_next = 0;
};
