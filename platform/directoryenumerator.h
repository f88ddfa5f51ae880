#pragma once

#include "platform/enumeration.h"
#include "platform/winpath.h"

#include <vector>

class FolderSource;

// The one directory enumeration of the program (FirstEntry / NextEntry), on the host's
// file system through the drive table.
class DirectoryEnumerator : public Enumeration
{
public:
    explicit DirectoryEnumerator(FolderSource &folders);

    QString firstEntry(const QString &pattern, Attributes attributes) override;
    QString nextEntry() override;
    std::optional<FolderKey> folderKey(const QString &folder) override;

    void walkBegins();
    void walkEnds();

private:
    const WinPath &folderOf(const QString &pattern, qsizetype length);

    FolderSource &m_folders;
    bool m_hasLastFolder = false;
    QString m_lastFolderText;
    WinPath m_lastFolder;
    std::vector<QString> m_names; // each handed out once, moved out

    qsizetype m_next = 0;
};
