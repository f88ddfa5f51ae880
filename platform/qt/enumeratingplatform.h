#pragma once

#include "platform/files/directoryenumerator.h"
#include "platform/platform.h"

// A platform whose directory enumeration lists the given folders (the host's file system, or
// a made-up tree in tests); the rest is left to the subclass.
class EnumeratingPlatform : public Platform
{
public:
    // The folders are only kept by reference here.
    explicit EnumeratingPlatform(FolderSource &folders) : m_enumerator(folders) {}

    QString firstEntry(const QString &pattern, Attributes attributes) override
    {
        return m_enumerator.firstEntry(pattern, attributes);
    }
    QString nextEntry() override { return m_enumerator.nextEntry(); }
    std::optional<FolderKey> folderKey(const QString &folder) override { return m_enumerator.folderKey(folder); }
    void searchBegins(const QString &subfolders) override { m_enumerator.walkBegins(subfolders); }
    void searchEnds() override { m_enumerator.walkEnds(); }

private:
    DirectoryEnumerator m_enumerator;
};
