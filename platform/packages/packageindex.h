#pragma once

#include "platform/files/hostpath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <optional>

struct Installation;

// Where the game finds a package by its name, as the game looks: in its cache first (unless
// its settings say not to), then in each folder of its settings' search paths in order, where
// the first file of that name with the path's extension wins; letter case is ignored, as the
// game ignores it. Each folder is listed once and kept with its modification time, and listed
// again when it changed.
class PackageIndex
{
public:
    struct SearchPath
    {
        HostPath folder;
        QByteArray extension; // lower case, without the dot
    };
    struct Cache
    {
        HostPath folder;
        QByteArray extension;                    // with its dot, as the settings give it
        QHash<QByteArray, QByteArray> fileNames; // package name in lower case -> file's base name
    };

    PackageIndex() = default;
    PackageIndex(QList<SearchPath> paths, std::optional<Cache> cache);
    // From the settings file the installation's game reads; nothing when it has none, for
    // then where the game looks is not known.
    static std::optional<PackageIndex> ofInstallation(const Installation &game);

    // The folders searched, in the order the game searches them.
    const QList<SearchPath> &searchPaths() const { return m_paths; }
    // Lists again the folders that changed since they were listed.
    void refresh();
    // The file the game would load for the package; nothing when it would find none.
    std::optional<HostPath> find(QByteArrayView package);
    // Every file the game could take for the package, the one it loads first, then the others
    // of that name in the search folders in their order (Lego.u before Lego.utx).
    QList<HostPath> filesNamed(QByteArrayView package);

    // The folders the maps of an installation lie in: `first` (the folder shown), the maps'
    // folder, then every folder its settings search for .unr files, each once by its real path,
    // and only those there.
    static QList<HostPath> mapFoldersOf(const Installation &game, const HostPath &first);

private:
    struct Listing
    {
        HostPath::Stamp stamp;
        QHash<QByteArray, QList<HostPath>> byName; // "name.ext" in lower case -> its files
    };
    const Listing &listingOf(const HostPath &folder);

    QList<SearchPath> m_paths;
    std::optional<Cache> m_cache;
    QHash<HostPath, Listing> m_listings;
};
