#pragma once

#include "platform/downloads/entrypath.h"
#include "platform/files/hostpath.h"
#include "platform/packages/packageindex.h"

#include <QHash>
#include <QList>
#include <optional>

struct Installation;

// Where the files of a download go in one installation: each package by its extension into the
// first folder of the game's search paths for it that lies inside the game folder, a link the
// player made there followed to its folder (.unr into
// the maps' folder, .u into System, and so on), a package's text (.int) and settings (.ini)
// beside the code, and every other file, not the game's, into the game folder's Help folder.
class InstallPlaces
{
public:
    struct Place
    {
        HostPath folder;         // every link resolved
        QByteArray relative;     // the folder's path below the game folder ("Maps")
        bool isGameFile = false; // a file the game reads, not a readme
        QString failure;         // why the file has no place; empty when it has
    };
    struct Folder
    {
        QByteArray extension; // lower case, without its dot
        HostPath folder;
    };

    // The folders searched for each extension, in the game's order; the index tells the
    // packages the game finds already.
    InstallPlaces(const HostPath &gameFolder, const QList<Folder> &searchFolders, PackageIndex index = {});
    // From the installation's settings; nothing, with the reason, when where the game looks for
    // its files is not known.
    static std::optional<InstallPlaces> of(const Installation &game, QString &failure);

    const HostPath &gameFolder() const { return m_game; }
    // Where the file goes. With `honourFolders` (a mod installer's paths) a path in one of the
    // game's own folders that the file fits is kept: "Textures2\Foo.utx" goes to Textures2 when
    // the game searches it for textures.
    Place placeOf(const EntryPath &path, bool honourFolders) const;
    // The file the game loads for a package of that name (letter case ignored), with its path
    // below the game folder where it lies there; nothing when the game finds none.
    std::optional<std::pair<HostPath, QByteArray>> packageNamed(QByteArrayView name) const;

private:
    struct Kept
    {
        HostPath folder;
        QByteArray relative;
    };
    std::optional<Kept> inside(const HostPath &folder) const;

    HostPath m_game;       // every link resolved
    HostPath m_gameAsGiven; // as the installation names it
    mutable PackageIndex m_index; // keeps what it lists
    QHash<QByteArray, QList<Kept>> m_byExtension;
    Kept m_help;
};
