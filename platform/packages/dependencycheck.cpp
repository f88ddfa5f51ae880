#include "platform/packages/dependencycheck.h"

#include "platform/games/installations.h"

#include <QSet>
#include <QStringList>
#include <cstdlib>

#include <sys/stat.h>

namespace {

QByteArray joinedLower(const QList<QByteArray> &path, qsizetype from)
{
    QByteArray joined;
    for (qsizetype i = from; i < path.size(); ++i) {
        if (i > from)
            joined += '.';
        joined += path[i].toLower();
    }
    return joined;
}

QByteArray joined(const QList<QByteArray> &path)
{
    QByteArray text;
    for (const QByteArray &name : path)
        text += (text.isEmpty() ? "" : ".") + name;
    return text;
}

} // namespace

QString DependencyReport::field() const
{
    if (willLoad())
        return QStringLiteral("ok");
    QStringList kinds;
    const auto listed = [&kinds](const char *kind, const QList<QByteArray> &names) {
        if (!names.isEmpty())
            kinds << QLatin1StringView(kind) + u' ' + QString::fromLatin1(names.join(' '));
    };
    QList<QByteArray> needs;
    for (const Missing &package : missing)
        needs << (package.neededBy.isEmpty() ? package.package : package.package + "<-" + package.neededBy);
    listed("needs", needs);
    listed("lacks", lacking);
    listed("damaged", damaged);
    listed("clash", clashes);
    return kinds.join(QStringLiteral("; "));
}

QString DependencyReport::problem() const
{
    QStringList kinds;
    const auto listed = [&kinds](const char *kind, const QList<QByteArray> &names) {
        if (!names.isEmpty())
            kinds << QLatin1StringView(kind) + QString::fromLatin1(names.join(", "));
    };
    QList<QByteArray> needs;
    for (const Missing &package : missing)
        needs << (package.neededBy.isEmpty() ? package.package : package.package + " (needed by " + package.neededBy + ')');
    listed("needs ", needs);
    listed("lacks ", lacking);
    listed("damaged package ", damaged);
    listed("clash ", clashes);
    return kinds.join(QStringLiteral("; "));
}

DependencyCheck::DependencyCheck(PackageIndex index)
    : m_index(std::move(index))
{
}

const DependencyCheck::KeptTables &DependencyCheck::tablesOf(const HostPath &file)
{
    const auto kept = m_tables.find(file);
    if (kept != m_tables.end() && kept->generation == m_generation)
        return *kept;
    struct stat status {};
    ::stat(file.c_str(), &status);
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    if (kept != m_tables.end() && kept->size == status.st_size && kept->modified == modified) {
        kept->generation = m_generation;
        return *kept;
    }
    KeptTables read{status.st_size, modified, m_generation, readPackageTablesFile(file.bytes()), {}};
    for (const QList<QByteArray> &path : read.tables.exports)
        read.objects.insert(joinedLower(path, 0), true);
    return *m_tables.insert(file, std::move(read));
}

DependencyReport DependencyCheck::check(const QList<PackageImport> &mapImports)
{
    if (!m_sinceRefresh.isValid() || m_sinceRefresh.hasExpired(1000)) {
        m_index.refresh();
        ++m_generation;
        m_sinceRefresh.start();
    }
    DependencyReport report;
    // The objects the map takes from each package, by the package's name in lower case.
    QHash<QByteArray, QList<const PackageImport *>> taken;
    QList<DependencyReport::Missing> waiting;
    for (const PackageImport &import : mapImports) {
        if (import.isPackage())
            waiting.append({import.path.first(), {}});
        else if (import.path.size() > 1 && import.className.compare("Package", Qt::CaseInsensitive) != 0)
            taken[import.path.first().toLower()].append(&import);
    }
    QSet<QByteArray> seen;
    for (qsizetype next = 0; next < waiting.size(); ++next) {
        const DependencyReport::Missing needed = waiting[next];
        if (seen.contains(needed.package.toLower()))
            continue;
        seen.insert(needed.package.toLower());
        if (m_index.clashes(needed.package))
            report.clashes.append(needed.package);
        const auto file = m_index.find(needed.package);
        if (!file) {
            report.missing.append(needed);
            continue;
        }
        const KeptTables &tables = tablesOf(*file);
        if (!tables.tables.readable) {
            report.damaged.append(needed.package);
            continue;
        }
        for (const PackageImport *import : taken.value(needed.package.toLower())) {
            if (!tables.objects.contains(joinedLower(import->path, 1)))
                report.lacking.append(joined(import->path));
        }
        for (const PackageImport &import : tables.tables.imports) {
            if (import.isPackage())
                waiting.append({import.path.first(), needed.package});
        }
    }
    return report;
}

namespace {

// The path with every link resolved, as far as it exists.
HostPath realPath(const HostPath &path)
{
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path.resolved();
    HostPath resolved{QByteArray(real)};
    std::free(real);
    return resolved;
}

} // namespace

MapChecks::MapChecks(QList<Installation> installations, int startUp)
    : m_installations(std::move(installations))
    , m_startUp(startUp)
{
    for (const Installation &game : m_installations)
        m_gameFolders.append(realPath(game.gameFolder));
}

MapChecks::~MapChecks() = default;

std::optional<DependencyReport> MapChecks::check(const HostPath &map, const QList<PackageImport> &imports)
{
    const QByteArray folder = realPath(map.parent()).bytes() + '/';
    int holder = m_startUp;
    for (qsizetype i = 0; i < m_gameFolders.size(); ++i) {
        if (folder.startsWith(QByteArray(m_gameFolders[i].bytes() + '/'))) {
            holder = int(i);
            break;
        }
    }
    if (holder < 0 || holder >= m_installations.size())
        return std::nullopt;
    auto check = m_checks.find(holder);
    if (check == m_checks.end()) {
        std::optional<PackageIndex> index = PackageIndex::ofInstallation(m_installations[holder]);
        check = m_checks.insert(holder, index ? std::optional<DependencyCheck>(std::in_place, std::move(*index)) : std::nullopt);
    }
    if (!*check)
        return std::nullopt;
    return (*check)->check(imports);
}
