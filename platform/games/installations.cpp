#include "platform/games/installations.h"

#include "platform/files/drivetable.h"
#include "platform/files/filesystem.h"
#include "platform/games/keyvalues.h"
#include "platform/games/logging.h"
#include "platform/platformerror.h"
#include "platform/games/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <yaml-cpp/yaml.h>

#include <optional>

namespace {

// Launchers' files are small: a game's YAML is some hundreds of bytes, Heroic's list of
// installed games some kilobytes a hundred games. Anything larger is not theirs, and YAML is
// costly to read.
constexpr qint64 yamlCap = 256 * 1024;
constexpr qint64 jsonCap = 1024 * 1024;

// Folders of launcher files are read no further than this many entries.
constexpr int mostEntries = 1000;

const QString steamAppId = QStringLiteral("13250");

// Where the game's installers put it inside a prefix, as Windows paths.
const QStringList wellKnownFolders{
    QStringLiteral("C:\\Unreal"), QStringLiteral("C:\\UnrealGold"), QStringLiteral("C:\\Unreal Gold"),
    QStringLiteral("C:\\GOG Games\\Unreal Gold"), QStringLiteral("C:\\Program Files (x86)\\GOG Galaxy\\Games\\Unreal Gold"),
    QStringLiteral("C:\\Program Files\\GOG Galaxy\\Games\\Unreal Gold")};

// The path below folder whose components match relative's ignoring letter case, exact
// matches first; empty when there is none.
QString findIgnoringCase(const QString &folder, const QString &relative)
{
    QString current = folder;
    for (const QString &component : relative.split(u'/', Qt::SkipEmptyParts)) {
        const QString exact = current + u'/' + component;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList names = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                          | QDir::NoDotAndDotDot, QDir::Name);
        const auto match = std::find_if(names.begin(), names.end(), [&](const QString &name) {
            return name.compare(component, Qt::CaseInsensitive) == 0;
        });
        if (match == names.end())
            return {};
        current += u'/' + *match;
    }
    return current;
}

bool isWinePrefix(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path + QStringLiteral("/drive_c")).isDir()
        && QFileInfo(path + QStringLiteral("/system.reg")).isFile();
}

struct GameFolder
{
    QString folder;
    QString maps;
    QString program;
};

// A Windows build of the game: System\Unreal.exe and Maps.
std::optional<GameFolder> windowsGameAt(const QString &folder)
{
    const QString program = findIgnoringCase(folder, QStringLiteral("System/Unreal.exe"));
    const QString maps = findIgnoringCase(folder, QStringLiteral("Maps"));
    if (program.isEmpty() || !QFileInfo(program).isFile() || maps.isEmpty() || !QFileInfo(maps).isDir())
        return std::nullopt;
    return GameFolder{QDir::cleanPath(folder), maps, program};
}

// The native programs of the community builds, this machine's own first.
QStringList nativePrograms()
{
    QStringList programs{QStringLiteral("System64/unreal-bin-amd64"), QStringLiteral("System/unreal-bin-x86"),
                         QStringLiteral("SystemARM64/unreal-bin-arm64")};
    if (QSysInfo::currentCpuArchitecture().startsWith(u"arm"))
        programs.move(2, 0);
    else if (QSysInfo::currentCpuArchitecture() == u"i386")
        programs.move(1, 0);
    return programs << QStringLiteral("System64/UnrealLinux.bin") << QStringLiteral("System/UnrealLinux.bin");
}

std::optional<GameFolder> nativeGameAt(const QString &folder)
{
    const QString maps = findIgnoringCase(folder, QStringLiteral("Maps"));
    if (maps.isEmpty() || !QFileInfo(maps).isDir())
        return std::nullopt;
    for (const QString &relative : nativePrograms()) {
        const QString program = findIgnoringCase(folder, relative);
        if (!program.isEmpty() && QFileInfo(program).isExecutable() && QFileInfo(program).isFile())
            return GameFolder{QDir::cleanPath(folder), maps, program};
    }
    return std::nullopt;
}

Installation installationOf(const GameFolder &game, Installation::Source source)
{
    Installation found;
    found.source = source;
    found.gameFolder = game.folder;
    found.mapsFolder = game.maps;
    return found;
}

Installation underWine(const GameFolder &game, Installation::Source source, const QString &prefix, const QString &wine)
{
    Installation found = installationOf(game, source);
    found.prefix = prefix;
    found.wine = wine;
    found.start = {wine.isEmpty() ? QStringLiteral("wine") : wine, {game.program}, {{QStringLiteral("WINEPREFIX"), prefix}},
                   QFileInfo(game.program).absolutePath()};
    return found;
}

bool alreadyFound(const QList<Installation> &found, const QString &gameFolder)
{
    const QString canonical = QFileInfo(gameFolder).canonicalFilePath();
    return std::any_of(found.begin(), found.end(), [&](const Installation &installation) {
        return QFileInfo(installation.gameFolder).canonicalFilePath() == canonical;
    });
}

void add(QList<Installation> &found, Installation installation)
{
    if (!alreadyFound(found, installation.gameFolder))
        found.append(std::move(installation));
}

// A value of a YAML map, or empty text when the document does not have it.
QString yamlText(const YAML::Node &node, const char *section, const char *key)
{
    try {
        const YAML::Node value = section ? node[section][key] : node[key];
        return value && value.IsScalar() ? QString::fromStdString(value.as<std::string>()) : QString();
    } catch (const YAML::Exception &) {
        return {};
    }
}

std::optional<YAML::Node> parseYaml(const QByteArray &text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        YAML::Node document = YAML::Load(text.toStdString());
        return document.IsMap() ? std::optional(document) : std::nullopt;
    } catch (const YAML::Exception &) {
        return std::nullopt;
    }
}


// The entries of a folder, by name, at most mostEntries of them.
QStringList entriesIn(const QString &folder, const QStringList &patterns, QDir::Filters filters)
{
    QStringList paths;
    for (QDirIterator entries(folder, patterns, filters); entries.hasNext() && paths.size() < mostEntries;)
        paths << entries.next();
    paths.sort();
    return paths;
}

QStringList filesIn(const QString &folder, const QString &pattern)
{
    return entriesIn(folder, {pattern}, QDir::Files);
}

QStringList foldersIn(const QString &folder)
{
    return entriesIn(folder, {}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A value of the environment, or its default when it is unset or empty (the XDG rule).
QString environmentValue(const QProcessEnvironment &environment, const QString &name, const QString &fallback)
{
    const QString value = environment.value(name);
    return value.isEmpty() ? fallback : value;
}

// Heroic names a game's prefix after its title without the characters it leaves out of
// folder names.
QString withoutHeroicSpecials(QString title)
{
    static const QString specials = QStringLiteral(":/*?<>\\&{}%$@`!\u2122+'\"\u00ae|");
    title.removeIf([](QChar c) { return specials.contains(c); });
    return title;
}

} // namespace

InstallationFinder::InstallationFinder(const QProcessEnvironment &environment)
{
    m_home = environmentValue(environment, QStringLiteral("HOME"), QDir::homePath());
    m_dataHome = environmentValue(environment, QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    m_configHome = environmentValue(environment, QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    m_winePrefix = environment.value(QStringLiteral("WINEPREFIX"));
}

QList<Installation> InstallationFinder::find() const
{
    m_clock.start();
    m_bytesRead = 0;
    QList<Installation> found;
    if (!m_winePrefix.isEmpty())
        addPrefixGames(found, m_winePrefix, Installation::Source::WinePrefix, QString());
    addPrefixGames(found, m_home + QStringLiteral("/.wine"), Installation::Source::WinePrefix, QString());
    addLutris(found);
    addBottles(found);
    addHeroic(found);
    addSteam(found);
    addNative(found);
    return found;
}

bool InstallationFinder::budgetSpent() const
{
    return m_clock.hasExpired(timeBudget.count()) || m_bytesRead > byteBudget;
}

// A launcher's file, when it is a regular file of at most `cap` bytes. The bytes read are
// counted, not the size the file tells: a file of /proc tells 0 and reads without end.
QByteArray InstallationFinder::readLauncherFile(const QString &path, qint64 cap) const
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        return {};
    if (budgetSpent()) {
        qCDebug(gamesLog) << "passed over, the finder's time or bytes spent:" << path;
        return {};
    }
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        qCDebug(gamesLog) << "passed over, not a regular file that can be read:" << path;
        return {};
    }
    const QByteArray bytes = file.read(cap + 1);
    m_bytesRead += bytes.size();
    if (bytes.size() > cap) {
        qCDebug(gamesLog) << "passed over, larger than" << cap << "bytes:" << path;
        return {};
    }
    return bytes;
}

std::optional<YAML::Node> InstallationFinder::readYaml(const QString &path) const
{
    const QByteArray text = readLauncherFile(path, yamlCap);
    auto document = parseYaml(text);
    if (!document && !text.isEmpty())
        qCDebug(gamesLog) << "passed over, not a YAML map:" << path;
    return document;
}

QJsonObject InstallationFinder::readJsonObject(const QString &path) const
{
    const QByteArray text = readLauncherFile(path, jsonCap);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject() && !text.isEmpty())
        qCDebug(gamesLog) << "passed over, not a JSON object:" << path;
    return document.object();
}

// A path as Lutris writes it: "~" and "~/..." stand for the home folder.
QString InstallationFinder::expandedHome(const QString &path) const
{
    if (path == u"~" || path.startsWith(u"~/"))
        return m_home + path.mid(1);
    return path;
}

// The game where the prefix's registry says an installer put it, or at a well-known folder.
void InstallationFinder::addPrefixGames(QList<Installation> &found, const QString &prefix,
                                        Installation::Source source, const QString &wine) const
{
    if (budgetSpent() || !isWinePrefix(prefix))
        return;
    const auto drives = DriveTable::fromWinePrefix(prefix);
    if (!drives)
        return;
    const QByteArray registry = WineRegistry::read(prefix);
    m_bytesRead += registry.size();
    const FileSystem fileSystem(*drives);
    for (const QString &folder : WineRegistry::installedGameFolders(registry) + wellKnownFolders) {
        try {
            const auto host = fileSystem.hostFolder(parseWinPath(folder));
            if (const auto game = host ? windowsGameAt(*host) : std::nullopt)
                add(found, underWine(*game, source, QDir::cleanPath(prefix), wine));
        } catch (const PlatformError &) {
            // A folder on a drive the prefix lacks, or no path at all.
        }
    }
}

// Lutris keeps one YAML file per game, naming its prefix, its program and its Wine; the
// Flatpak keeps its own, with its own Wine runners.
void InstallationFinder::addLutris(QList<Installation> &found) const
{
    const QString flatpak = m_home + QStringLiteral("/.var/app/net.lutris.Lutris");
    const struct
    {
        QString games;
        QString data;
    } places[] = {
        {m_dataHome + QStringLiteral("/lutris/games"), m_dataHome + QStringLiteral("/lutris")},
        {m_configHome + QStringLiteral("/lutris/games"), m_dataHome + QStringLiteral("/lutris")},
        {flatpak + QStringLiteral("/data/lutris/games"), flatpak + QStringLiteral("/data/lutris")},
        {flatpak + QStringLiteral("/config/lutris/games"), flatpak + QStringLiteral("/data/lutris")},
    };
    for (const auto &place : places) {
        for (const QString &file : filesIn(place.games, QStringLiteral("*.yml"))) {
            const auto config = readYaml(file);
            if (!config)
                continue;
            const QString prefix = expandedHome(yamlText(*config, "game", "prefix"));
            if (!isWinePrefix(prefix))
                continue;
            const QString version = yamlText(*config, "wine", "version");
            const QString runner = place.data + QStringLiteral("/runners/wine/") + version + QStringLiteral("/bin/wine");
            const QString wine = !version.isEmpty() && QFileInfo(runner).isExecutable() ? runner : QString();
            QString exe = expandedHome(yamlText(*config, "game", "exe"));
            if (!exe.isEmpty() && QFileInfo(exe).isRelative())
                exe = prefix + u'/' + exe;
            const QString besideExe = QFileInfo(QFileInfo(exe).absolutePath()).absolutePath();
            if (const auto game = exe.isEmpty() ? std::nullopt : windowsGameAt(besideExe))
                add(found, underWine(*game, Installation::Source::Lutris, QDir::cleanPath(prefix), wine));
            addPrefixGames(found, prefix, Installation::Source::Lutris, wine);
        }
    }
}

// The bottles of one Bottles data folder: those in its bottles folder (or the folder its
// preferences moved them to), and those made with a path of their own, which leave only a
// placeholder naming it.
QStringList InstallationFinder::bottlesOf(const QString &data) const
{
    QString folder = data + QStringLiteral("/bottles");
    if (const auto settings = readYaml(data + QStringLiteral("/data.yml"))) {
        const QString custom = yamlText(*settings, nullptr, "custom_bottles_path");
        if (!custom.isEmpty() && QFileInfo(custom).isAbsolute())
            folder = custom;
    }
    QStringList bottles;
    for (const QString &bottle : foldersIn(folder)) {
        const auto placeholder = readYaml(bottle + QStringLiteral("/placeholder.yml"));
        const QString path = placeholder ? yamlText(*placeholder, nullptr, "Path") : QString();
        bottles << (QFileInfo(path).isAbsolute() ? path : bottle);
    }
    return bottles;
}

// Each bottle is a prefix; bottle.yml names the Wine it runs with.
void InstallationFinder::addBottles(QList<Installation> &found) const
{
    for (const QString &data : QStringList{m_dataHome + QStringLiteral("/bottles"),
                                m_home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles")}) {
        for (const QString &bottle : bottlesOf(data)) {
            QString wine;
            if (const auto config = readYaml(bottle + QStringLiteral("/bottle.yml"))) {
                const QString runner = yamlText(*config, nullptr, "Runner");
                const QString program = data + QStringLiteral("/runners/") + runner + QStringLiteral("/bin/wine");
                if (!runner.isEmpty() && QFileInfo(program).isExecutable())
                    wine = program;
            }
            addPrefixGames(found, bottle, Installation::Source::Bottles, wine);
        }
    }
}

// Heroic installs the game outside its prefix; each game's settings name the prefix and the
// Wine or Proton it runs with. A game without them (after "Reset to default settings") takes
// Heroic's defaults: a base folder, under which its prefix is named after its title, and a
// Wine.
void InstallationFinder::addHeroic(QList<Installation> &found) const
{
    // Heroic puts the home folder where a path's first "~" stands.
    const auto expanded = [this](QString path) {
        const qsizetype tilde = path.indexOf(u'~');
        return tilde < 0 ? path : path.replace(tilde, 1, m_home);
    };
    for (const QString &config : QStringList{m_configHome + QStringLiteral("/heroic"),
                                  m_home + QStringLiteral("/.var/app/com.heroicgameslauncher.hgl/config/heroic")}) {
        const QJsonArray installed =
            readJsonObject(config + QStringLiteral("/gog_store/installed.json")).value(QStringLiteral("installed")).toArray();
        if (installed.isEmpty())
            continue;
        const QJsonObject defaults = readJsonObject(config + QStringLiteral("/config.json")).value(QStringLiteral("defaultSettings")).toObject();
        for (const QJsonValue &entry : installed) {
            const QString appName = entry[QStringLiteral("appName")].toString();
            const auto game = windowsGameAt(expanded(entry[QStringLiteral("install_path")].toString()));
            if (!game || appName.isEmpty())
                continue;
            const QJsonObject settings = readJsonObject(config + QStringLiteral("/GamesConfig/") + appName
                                                        + QStringLiteral(".json"))
                                             .value(appName)
                                             .toObject();
            QString prefix = expanded(settings.value(QStringLiteral("winePrefix")).toString());
            if (prefix.isEmpty()) {
                const QString base = expanded(defaults.value(QStringLiteral("winePrefix"))
                                                  .toString(m_home + QStringLiteral("/Games/Heroic/Prefixes/default")));
                prefix = base + u'/' + withoutHeroicSpecials(QFileInfo(game->folder).fileName());
            }
            QJsonObject version = settings.value(QStringLiteral("wineVersion")).toObject();
            if (version.value(QStringLiteral("bin")).toString().isEmpty())
                version = defaults.value(QStringLiteral("wineVersion")).toObject();
            const QString bin = expanded(version.value(QStringLiteral("bin")).toString());
            if (bin.isEmpty())
                continue;
            if (version.value(QStringLiteral("type")).toString() != u"proton") {
                add(found, underWine(*game, Installation::Source::Heroic, QDir::cleanPath(prefix), bin));
                continue;
            }
            // Proton keeps the prefix one folder down and is started through its own script.
            Installation proton = underWine(*game, Installation::Source::Heroic, QDir::cleanPath(prefix + QStringLiteral("/pfx")), QString());
            proton.systemWineAllowed = false;
            proton.start = {bin, {QStringLiteral("run"), game->program},
                            {{QStringLiteral("STEAM_COMPAT_DATA_PATH"), QDir::cleanPath(prefix)},
                             {QStringLiteral("STEAM_COMPAT_CLIENT_INSTALL_PATH"), m_home + QStringLiteral("/.steam/steam")}},
                            QFileInfo(game->program).absolutePath()};
            add(found, proton);
        }
    }
}

// The libraries that Steam's libraryfolders.vdf lists: each a block with its path, or in the
// older shape a numbered key whose value is the path (the other keys there are counters).
// Only absolute paths are libraries.
QStringList steamLibraries(const KeyValues *list)
{
    QStringList paths;
    for (const KeyValues &library : list ? list->children : std::vector<KeyValues>()) {
        const KeyValues *path = library.child(u"path");
        bool numbered = false;
        library.key.toUInt(&numbered);
        const QString folder = path ? path->value : numbered ? library.value : QString();
        if (folder.startsWith(u'/'))
            paths << folder;
    }
    return paths;
}

// Steam lists its libraries in libraryfolders.vdf; the game is app 13250, run by Steam itself.
// Older libraries spell their folder SteamApps.
void InstallationFinder::addSteam(QList<Installation> &found) const
{
    struct SteamRoot
    {
        QString folder;
        GameStart start;
    };
    const GameStart native{QStringLiteral("steam"), {QStringLiteral("-applaunch"), steamAppId}, {}, {}};
    const GameStart flatpak{QStringLiteral("flatpak"),
                            {QStringLiteral("run"), QStringLiteral("com.valvesoftware.Steam"), QStringLiteral("-applaunch"), steamAppId},
                            {},
                            {}};
    const SteamRoot roots[] = {
        {m_dataHome + QStringLiteral("/Steam"), native},
        {m_home + QStringLiteral("/.steam/steam"), native},
        {m_home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"), flatpak},
    };
    for (const SteamRoot &root : roots) {
        const QString listFile = findIgnoringCase(root.folder, QStringLiteral("steamapps/libraryfolders.vdf"));
        const auto libraries = parseKeyValues(listFile.isEmpty() ? QByteArray() : readLauncherFile(listFile, jsonCap));
        const QStringList paths = QStringList{root.folder} + steamLibraries(libraries ? libraries->child(u"libraryfolders") : nullptr);
        for (const QString &library : paths) {
            const QString steamApps = findIgnoringCase(library, QStringLiteral("steamapps"));
            const auto game = steamApps.isEmpty() ? std::nullopt : windowsGameAt(steamApps + QStringLiteral("/common/Unreal Gold"));
            if (!game)
                continue;
            Installation steam = installationOf(*game, Installation::Source::Steam);
            const QString prefix = steamApps + QStringLiteral("/compatdata/") + steamAppId + QStringLiteral("/pfx");
            steam.prefix = isWinePrefix(prefix) ? QDir::cleanPath(prefix) : QString();
            steam.systemWineAllowed = false;
            steam.start = root.start;
            add(found, steam);
        }
    }
}

void InstallationFinder::addNative(QList<Installation> &found) const
{
    const auto game = nativeGameAt(m_dataHome + QStringLiteral("/OldUnreal/UnrealGold"));
    if (!game)
        return;
    Installation native = installationOf(*game, Installation::Source::Native);
    native.start = {game->program, {}, {}, QFileInfo(game->program).absolutePath()};
    add(found, native);
}

QString firstPrefix(const QList<Installation> &installations)
{
    for (const Installation &installation : installations) {
        if (!installation.prefix.isEmpty())
            return installation.prefix;
    }
    return {};
}
