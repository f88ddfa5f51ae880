#pragma once

#include "platform/files/filesystem.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

// A made-up set of drives and folders, listed in the order entries were added. Folder links
// share their target's identity, as links on a real disk do.
class FakeTree : public FolderSource
{
public:
    void addDrive(QChar letter);
    void setNotReady(QChar letter);
    void addFolder(const QString &path);
    void addFile(const QString &path);
    void addFolderLink(const QString &path, const QString &target);
    void makeUnreadable(const QString &folder);

    bool folderExists(const QString &path) const;
    // Throws the error a listing on the drive would: a drive missing or not ready.
    void requireDrive(QChar drive) const;
    // How many times each folder was listed, by its path as given to list().
    int listings(const QString &folder) const { return m_listings.value(folder.toUpper()); }

    const FolderListing &list(const WinPath &folder) override;

private:
    struct Folder
    {
        FolderListing listing;
        QHash<QString, int> children; // upper-case name to folder index
        bool unreadable = false;
    };

    int find(const WinPath &path) const; // -1 when missing
    int ensureFolder(const WinPath &path);
    int newFolder(bool root);

    std::vector<Folder> m_folders;
    QHash<QChar, int> m_roots;
    QSet<QChar> m_notReady;
    QHash<QString, int> m_listings;
    FolderListing m_missing;
};
