/*
 * Answers which class a "Package.Class" derives from by reading, through PackageIndex, the class
 * table of the package's file. classesOf keeps each package's table by case-folded name, a failed
 * lookup or read included, so each package is opened at most once per ClassAncestry. gameCatalogOf
 * shares one ClassAncestry among copies of the catalog through the captured shared_ptr.
 */
#include "platform/packages/classancestry.h"

#include "platform/games/casefolded.h"
#include "platform/games/installations.h"
#include "platform/mapinfo/mapinfo.h"

#include <memory>

ClassAncestry::ClassAncestry(PackageIndex index)
    : m_index(std::move(index))
{
}

const ClassAncestry::Classes &ClassAncestry::classesOf(const QString &package)
{
    const QString key = caseFolded(package);
    const auto kept = m_packages.constFind(key);
    if (kept != m_packages.cend())
        return *kept;
    // Inserted before reading, so a package that is not found or cannot be read stays cached as
    // nothing and is not looked up again.
    Classes &classes = m_packages[key];
    const std::optional<HostPath> file = m_index.find(package.toLatin1());
    if (!file)
        return classes;
    const PackageClasses read = readPackageClassesFile(file->bytes());
    if (!read.readable)
        return classes;
    classes.emplace();
    for (const PackageClass &found : read.classes) {
        const QString parent = QString::fromLatin1(found.parent);
        // A parent defined in the same package is qualified with its name: package Pkg with own
        // parent Base stores "Pkg.Base". Other parents are kept as read.
        classes->insert(caseFolded(QString::fromLatin1(found.name)),
                        found.parentIsOwn ? package + u'.' + parent : parent);
    }
    return classes;
}

std::optional<QString> ClassAncestry::parentOf(const QString &className)
{
    const qsizetype dot = className.indexOf(u'.');
    // A name with no package before its dot has no parent to find.
    if (dot <= 0)
        return std::nullopt;
    const Classes &classes = classesOf(className.first(dot));
    if (!classes)
        return std::nullopt;
    const auto parent = classes->constFind(caseFolded(QStringView(className).sliced(dot + 1)));
    return parent == classes->cend() ? std::nullopt : std::optional<QString>(*parent);
}

GameCatalog gameCatalogOf(const Installation &game)
{
    GameCatalog catalog = GameCatalog::ofInstallation(game);
    if (std::optional<PackageIndex> index = PackageIndex::ofInstallation(game)) {
        auto ancestry = std::make_shared<ClassAncestry>(std::move(*index));
        catalog.setAncestry([ancestry](const QString &className) { return ancestry->parentOf(className); });
    }
    return catalog;
}
