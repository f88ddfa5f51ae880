#pragma once

#include "platform/enumeration.h"
#include "platform/wildcard.h"
#include "platform/winpath.h"

#include <optional>
#include <vector>

class FolderSource;

// The one directory enumeration of the program (FirstEntry / NextEntry), on the host's
// file system through the drive table.
class DirectoryEnumerator : public Enumeration
{
public:
    explicit DirectoryEnumerator(FolderSource &folders);
    DirectoryEnumerator(const DirectoryEnumerator &) = delete;
    DirectoryEnumerator &operator=(const DirectoryEnumerator &) = delete;

    QString firstEntry(const QString &pattern, Attributes attributes) override;
    QString nextEntry() override;
    std::optional<FolderKey> folderKey(const QString &folder) override;

    void walkBegins();
    void walkEnds();

private:
    const WinPath &folderOf(const QString &pattern, qsizetype length);
    const WildcardPattern &wildcardOf(QStringView name, const QString &pattern);

    FolderSource &m_folders;
    bool m_hasLastFolder = false;
    QString m_lastFolderText;
    WinPath m_lastFolder;
    QString m_wildcardText;
    std::optional<WildcardPattern> m_wildcard; // reads m_wildcardText
    std::vector<QString> m_names; // each handed out once, moved out

    qsizetype m_next = 0;
};
