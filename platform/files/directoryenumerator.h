#pragma once

#include "platform/enumeration.h"
#include "platform/files/wildcard.h"
#include "platform/files/winpath.h"

#include <array>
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

    // The walk enters the subfolders whose names match the pattern.
    void walkBegins(const QString &subfolders = QStringLiteral("*"));
    void walkEnds();

private:
    const WinPath &folderOf(const QString &pattern, qsizetype length);
    struct KeptWildcard
    {
        QString text;
        std::optional<WildcardPattern> pattern; // reads text
    };
    const KeptWildcard &wildcardOf(QStringView name, const QString &pattern);

    FolderSource &m_folders;
    bool m_hasLastFolder = false;
    QString m_lastFolderText;
    WinPath m_lastFolder;
    std::array<KeptWildcard, 4> m_wildcards;
    size_t m_nextWildcard = 0;
    std::vector<QString> m_names; // each handed out once, moved out
    qsizetype m_next = 0;
};
