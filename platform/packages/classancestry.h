#pragma once

#include "platform/games/gamecatalog.h"
#include "platform/packages/packageindex.h"

#include <QHash>
#include <QString>
#include <optional>

struct Installation;

// The classes a class derives from, read from the packages where the game finds them: each
// package's export table names every class it defines with its parent, in the package itself
// or imported from another. Each package is read once, its tables only.
class ClassAncestry
{
public:
    explicit ClassAncestry(PackageIndex index);

    // The class "Package.Class" derives from, as "Package.Class"; empty text when it derives
    // from none; nothing when its package is not found, cannot be read or does not define it.
    std::optional<QString> parentOf(const QString &className);

private:
    // A package's classes by name in lower case, each with its parent; nothing when the
    // package cannot be found or read.
    using Classes = std::optional<QHash<QString, QString>>;
    const Classes &classesOf(const QString &package);

    PackageIndex m_index;
    QHash<QString, Classes> m_packages; // by name in lower case
};

// The installation's game types and mutators, each game type known by its ancestry.
GameCatalog gameCatalogOf(const Installation &game);
