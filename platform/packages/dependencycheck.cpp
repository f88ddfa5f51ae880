#include "platform/packages/dependencycheck.h"

#include "platform/games/installations.h"

#include <QStringList>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>


namespace {

std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), size_t(bytes.size())};
}

} // namespace

// What the check knows of a package: its file, whether its tables could be read, the packages it
// needs and its objects' paths; and, once an object is found lacking, the objects of the later
// files of its name.
struct DependencyCheck::Package
{
    int generation = -1;
    int seenBy = -1; // the check that last met it
    QByteArray name; // as first asked for
    std::optional<HostPath> file;
    HostPath::Stamp stamp;
    bool readable = false;
    QList<QByteArray> needs;
    std::vector<Package *> neededPackages; // the needs, looked up
    int neededGeneration = -1;            // the index's refresh they were looked up in
    std::unordered_set<std::string, NameHash, SameName> objects; // "Effects.Flare3"
    int laterGeneration = -1; // the index's refresh the later files were read in
    std::vector<std::unordered_set<std::string, NameHash, SameName>> laterObjects;
};

QString DependencyReport::field() const
{
    return willLoad() ? QStringLiteral("ok") : describe(false);
}

QString DependencyReport::problem() const
{
    return describe(true);
}

// Each kind of trouble with its names: for a person separated by commas, a chain told in
// words; for a script by blanks, a chain as A<-B.
QString DependencyReport::describe(bool forAPerson) const
{
    const QByteArray separator = forAPerson ? ", " : " ";
    QList<QByteArray> needs;
    QList<QByteArray> lacks;
    for (const Lacking &object : lacking) {
        const bool told = forAPerson && !object.comesFirst.isEmpty();
        lacks << (told ? object.object + " (" + object.comesFirst + " comes first)" : object.object);
    }
    for (const Missing &package : missing) {
        if (package.neededBy.isEmpty())
            needs << package.package;
        else if (forAPerson)
            needs << package.package + " (needed by " + package.neededBy + ')';
        else
            needs << package.package + "<-" + package.neededBy;
    }
    const std::pair<const char *, const QList<QByteArray> *> kinds[] = {
        {"needs ", &needs}, {"lacks ", &lacks}, {forAPerson ? "damaged package " : "damaged ", &damaged}};
    QStringList told;
    for (const auto &[kind, names] : kinds) {
        if (!names->isEmpty())
            told << QLatin1StringView(kind) + QString::fromLatin1(names->join(separator));
    }
    return told.join(QStringLiteral("; "));
}

DependencyCheck::DependencyCheck(PackageIndex index)
    : m_index(std::move(index))
{
}

DependencyCheck::~DependencyCheck() = default;
DependencyCheck::DependencyCheck(DependencyCheck &&) noexcept = default;
DependencyCheck &DependencyCheck::operator=(DependencyCheck &&) noexcept = default;

// The package as it stands: looked up again after the index was refreshed, and read again
// when its file changed.
DependencyCheck::Package &DependencyCheck::packageNamed(QByteArrayView name)
{
    auto found = m_packages.find(viewOf(name));
    if (found == m_packages.end()) {
        found = m_packages.emplace(std::string(viewOf(name)), std::make_unique<Package>()).first;
        found->second->name = name.toByteArray();
    }
    Package &package = *found->second;
    if (package.generation == m_generation)
        return package;
    package.generation = m_generation;
    const std::optional<HostPath> file = m_index.find(name);
    const HostPath::Stamp stamp = file ? file->stamp() : HostPath::Stamp();
    const bool same = file == package.file && stamp == package.stamp;
    package.file = file;
    if (!file || same)
        return package;
    package.stamp = stamp;
    const PackageTables tables = readPackageTablesFile(file->bytes());
    package.readable = tables.readable;
    package.needs.clear();
    package.neededGeneration = -1;
    package.objects.clear();
    forEachPath(tables.needs.packages, [&](QByteArrayView needed) { package.needs.append(needed.toByteArray()); });
    forEachPath(tables.objects, [&](QByteArrayView object) { package.objects.emplace(viewOf(object)); });
    return package;
}

DependencyReport DependencyCheck::check(const PackageNeeds &needs)
{
    if (!m_sinceRefresh.isValid() || m_sinceRefresh.hasExpired(1000)) {
        m_index.refresh();
        ++m_generation;
        m_sinceRefresh.start();
    }
    const int thisCheck = ++m_checks;
    DependencyReport report;
    // The packages met, and each one's first asker (none for the map's own), in the order met.
    std::vector<std::pair<Package *, const Package *>> &waiting = m_met;
    waiting.clear();
    const auto meet = [&](Package &package, const Package *by) {
        if (package.seenBy != thisCheck) {
            package.seenBy = thisCheck;
            waiting.emplace_back(&package, by);
        }
    };
    forEachPath(needs.packages, [&](QByteArrayView package) { meet(packageNamed(package), nullptr); });
    for (size_t next = 0; next < waiting.size(); ++next) {
        const auto [package, by] = waiting[next];
        if (!package->file) {
            report.missing.append({package->name, by ? by->name : QByteArray()});
            continue;
        }
        if (!package->readable) {
            report.damaged.append(package->name);
            continue;
        }
        if (package->neededGeneration != m_generation) {
            package->neededPackages.clear();
            for (const QByteArray &own : package->needs)
                package->neededPackages.push_back(&packageNamed(own));
            package->neededGeneration = m_generation;
        }
        for (Package *own : package->neededPackages)
            meet(*own, package);
    }
    // Each object the map takes, looked up below its package: "GenFX.Effects.Flare3" is
    // "Effects.Flare3" among GenFX's objects.
    QByteArrayView lastName; // objects come in runs from one package
    Package *last = nullptr;
    forEachPath(needs.objects, [&](QByteArrayView object) {
        const qsizetype dot = object.indexOf('.');
        if (dot <= 0)
            return;
        if (!last || !SameName()(viewOf(lastName), viewOf(object.first(dot)))) {
            lastName = object.first(dot);
            last = &packageNamed(lastName);
        }
        const QByteArrayView below = object.sliced(dot + 1);
        if (last->file && last->readable && !last->objects.count(viewOf(below)))
            report.lacking.append({object.toByteArray(), shadowingFile(*last, below)});
    });
    return report;
}

// The file loaded for the package, by its name, when a later file of the package's name holds
// the object it lacks; empty text when none does.
QByteArray DependencyCheck::shadowingFile(Package &package, QByteArrayView object)
{
    if (package.laterGeneration != m_generation) {
        package.laterGeneration = m_generation;
        package.laterObjects.clear();
        const QList<HostPath> files = m_index.filesNamed(package.name);
        for (qsizetype i = 1; i < files.size(); ++i) {
            const PackageTables tables = readPackageTablesFile(files[i].bytes());
            auto &objects = package.laterObjects.emplace_back();
            forEachPath(tables.objects, [&](QByteArrayView later) { objects.emplace(viewOf(later)); });
        }
    }
    for (const auto &objects : package.laterObjects) {
        if (objects.count(viewOf(object)))
            return package.file->fileName();
    }
    return {};
}

MapChecks::MapChecks(GameInstallations games)
    : m_games(std::move(games))
{
}

MapChecks::~MapChecks() = default;

std::optional<DependencyReport> MapChecks::check(const HostPath &map, const PackageNeeds &needs)
{
    const Installation *holder = m_games.holding(map);
    if (!holder)
        holder = m_games.startUp();
    if (!holder)
        return std::nullopt;
    auto check = m_checks.find(holder->gameFolder.bytes());
    if (check == m_checks.end()) {
        std::optional<PackageIndex> index = PackageIndex::ofInstallation(*holder);
        check = m_checks.emplace(holder->gameFolder.bytes(), std::nullopt).first;
        if (index)
            check->second.emplace(std::move(*index));
    }
    if (!check->second)
        return std::nullopt;
    return check->second->check(needs);
}

QString MapChecks::loadField(const HostPath &map, const MapInfo &info)
{
    if (!info.readable && info.needs.isEmpty())
        return {};
    const std::optional<DependencyReport> report = check(map, info.needs);
    return report ? report->field() : QStringLiteral("unknown");
}
