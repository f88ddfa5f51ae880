#include "platform/games/installations.h"

#include "platform/files/drivetable.h"
#include "platform/files/filesystem.h"
#include "platform/files/folderreader.h"
#include "platform/files/hostnames.h"
#include "platform/games/keyvalues.h"
#include "platform/games/logging.h"
#include "platform/platformerror.h"
#include "platform/games/registry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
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
// A launcher's file names some folders (a large GOG library some thousand games); a hostile
// one may name one folder thousands of times, or endless folders. Each distinct one is looked
// at once, and no more than this many of one file; the finder's budget bounds the rest.
constexpr qsizetype mostNamedByOneFile = 8192;

// Whether `key` is new among those `seen` so far, and there is room for it; notes it.
template <typename Key>
bool firstOfItsName(QSet<Key> &seen, const Key &key)
{
    if (seen.size() >= mostNamedByOneFile || seen.contains(key))
        return false;
    seen.insert(key);
    return true;
}

const QByteArray steamAppId = "13250";

// Where the game's installers put it inside a prefix, as Windows paths.
const QStringList wellKnownFolders{
    QStringLiteral("C:\\Unreal"), QStringLiteral("C:\\UnrealGold"), QStringLiteral("C:\\Unreal Gold"),
    QStringLiteral("C:\\GOG Games\\Unreal Gold"), QStringLiteral("C:\\Program Files (x86)\\GOG Galaxy\\Games\\Unreal Gold"),
    QStringLiteral("C:\\Program Files\\GOG Galaxy\\Games\\Unreal Gold")};

bool isWinePrefix(const HostPath &path)
{
    return !path.isEmpty() && (path / "drive_c").isFolder() && (path / "system.reg").isFile();
}

struct GameFolder
{
    HostPath folder;
    HostPath maps;
    HostPath program;
};

// A Windows build of the game: System\Unreal.exe and Maps.
std::optional<GameFolder> windowsGameAt(const HostPath &folder, KeptFolderNames &kept)
{
    if (folder.isEmpty())
        return std::nullopt;
    const auto program = folder.findIgnoringCase("System/Unreal.exe", false, &kept);
    const auto maps = folder.findIgnoringCase("Maps", false, &kept);
    if (!program || !program->isFile() || !maps || !maps->isFolder())
        return std::nullopt;
    return GameFolder{folder.resolved(), *maps, *program};
}

// The native programs of the community builds, this machine's own first.
QList<QByteArray> nativePrograms()
{
    QList<QByteArray> programs{"System64/unreal-bin-amd64", "System/unreal-bin-x86", "SystemARM64/unreal-bin-arm64"};
    if (QSysInfo::currentCpuArchitecture().startsWith(u"arm"))
        programs.move(2, 0);
    else if (QSysInfo::currentCpuArchitecture() == u"i386")
        programs.move(1, 0);
    return programs << "System64/UnrealLinux.bin" << "System/UnrealLinux.bin";
}

std::optional<GameFolder> nativeGameAt(const HostPath &folder, KeptFolderNames &kept)
{
    const auto maps = folder.findIgnoringCase("Maps", false, &kept);
    if (!maps || !maps->isFolder())
        return std::nullopt;
    for (const QByteArray &relative : nativePrograms()) {
        if (const auto program = folder.findIgnoringCase(relative, false, &kept); program && program->isExecutableFile())
            return GameFolder{folder.resolved(), *maps, *program};
    }
    return std::nullopt;
}

// A Windows build known by its settings file alone: System\Unreal.ini and Maps.
std::optional<GameFolder> windowsSettingsAt(const HostPath &folder, KeptFolderNames &kept)
{
    const auto settings = folder.findIgnoringCase("System/Unreal.ini", false, &kept);
    const auto maps = folder.findIgnoringCase("Maps", false, &kept);
    if (!settings || !settings->isFile() || !maps || !maps->isFolder())
        return std::nullopt;
    return GameFolder{folder.resolved(), *maps, settings->parent() / "Unreal.exe"};
}

Installation installationOf(const GameFolder &game, Installation::Source source)
{
    Installation found;
    found.source = source;
    found.gameFolder = game.folder;
    found.mapsFolder = game.maps;
    return found;
}

Installation underWine(const GameFolder &game, Installation::Source source, const HostPath &prefix, const HostPath &wine)
{
    Installation found = installationOf(game, source);
    found.prefix = prefix;
    found.wine = wine;
    found.start = {wine.isEmpty() ? QByteArray("wine") : wine.bytes(), {game.program.bytes()}, {{"WINEPREFIX", prefix.bytes()}},
                   game.program.parent()};
    return found;
}

bool alreadyFound(const QList<Installation> &found, const HostPath &gameFolder)
{
    return std::any_of(found.begin(), found.end(), [&](const Installation &installation) {
        return installation.gameFolder.sameFileAs(gameFolder);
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


// The entries of a folder, by their host names, at most mostEntries of them: its folders, or
// its files whose names end so.
QList<HostPath> entriesIn(const HostPath &folder, bool folders, QByteArrayView ending = {})
{
    QList<HostPath> paths;
    const Descriptor opened = openFolderAt(AT_FDCWD, folder.c_str());
    if (!opened)
        return paths;
    FolderReader().read(opened, [](qsizetype) {}, [&](const char *name, qsizetype length, bool isFolder) {
        const QByteArrayView bytes(name, length);
        if (paths.size() < mostEntries && isFolder == folders && bytes != "." && bytes != ".." && bytes.endsWith(ending))
            paths << folder / bytes;
    });
    std::sort(paths.begin(), paths.end(), [](const HostPath &a, const HostPath &b) { return a.bytes() < b.bytes(); });
    return paths;
}

QList<HostPath> filesIn(const HostPath &folder, QByteArrayView ending)
{
    return entriesIn(folder, false, ending);
}

QList<HostPath> foldersIn(const HostPath &folder)
{
    return entriesIn(folder, true);
}

// A path of the environment, or its default when it is unset or empty (the XDG rule).
HostPath environmentPath(const HostEnvironment &environment, QByteArrayView name, const HostPath &fallback)
{
    const QByteArray value = environment.value(name);
    return value.isEmpty() ? fallback : HostPath(value);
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

InstallationFinder::InstallationFinder(const HostEnvironment &environment)
{
    m_home = environmentPath(environment, "HOME", HostPath::fromText(QDir::homePath()));
    m_dataHome = environmentPath(environment, "XDG_DATA_HOME", m_home / ".local/share");
    m_configHome = environmentPath(environment, "XDG_CONFIG_HOME", m_home / ".config");
    m_winePrefix = HostPath(environment.value("WINEPREFIX"));
}

QList<Installation> InstallationFinder::find() const
{
    m_clock.start();
    m_bytesRead = 0;
    m_folderNames = std::make_unique<KeptFolderNames>();
    QList<Installation> found;
    if (!m_winePrefix.isEmpty())
        addPrefixGames(found, m_winePrefix, Installation::Source::WinePrefix, {});
    addPrefixGames(found, m_home / ".wine", Installation::Source::WinePrefix, {});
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

// Checked before each thing a launcher's file names: a file may name thousands.
bool InstallationFinder::budgetSpentWithin(const HostPath &file) const
{
    if (!budgetSpent())
        return false;
    qCDebug(gamesLog) << "passed over the rest of" << file.text() << "- the finder's time or bytes spent";
    return true;
}

// A launcher's file, when it is a regular file of at most `cap` bytes. The bytes read are
// counted, not the size the file tells: a file of /proc tells 0 and reads without end.
QByteArray InstallationFinder::readLauncherFile(const HostPath &path, qint64 cap) const
{
    if (!path.exists())
        return {};
    if (budgetSpent()) {
        qCDebug(gamesLog) << "passed over, the finder's time or bytes spent:" << path.text();
        return {};
    }
    const FileRead read = path.readRegularFile(cap, &m_bytesRead);
    if (!read)
        qCDebug(gamesLog) << "passed over," << qUtf8Printable(read.why(cap) + u':') << path.text();
    return read.bytes;
}

std::optional<YAML::Node> InstallationFinder::readYaml(const HostPath &path) const
{
    const QByteArray text = readLauncherFile(path, yamlCap);
    auto document = parseYaml(text);
    if (!document && !text.isEmpty())
        qCDebug(gamesLog) << "passed over, not a YAML map:" << path.text();
    return document;
}

QJsonObject InstallationFinder::readJsonObject(const HostPath &path) const
{
    const QByteArray text = readLauncherFile(path, jsonCap);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject() && !text.isEmpty())
        qCDebug(gamesLog) << "passed over, not a JSON object:" << path.text();
    return document.object();
}

// A path as Lutris writes it: "~" and "~/..." stand for the home folder.
HostPath InstallationFinder::expandedHome(const QString &path) const
{
    if (path == u"~" || path.startsWith(u"~/"))
        return m_home / HostNames::toBytes(QStringView(path).mid(2));
    return HostPath::fromText(path);
}

// The game where the prefix's registry says an installer put it, or at a well-known folder.
void InstallationFinder::addPrefixGames(QList<Installation> &found, const HostPath &prefix,
                                        Installation::Source source, const HostPath &wine) const
{
    if (budgetSpent() || !isWinePrefix(prefix))
        return;
    const auto drives = DriveTable::fromWinePrefix(prefix);
    if (!drives)
        return;
    const QByteArray registry = WineRegistry::read(prefix);
    m_bytesRead += registry.size();
    const FileSystem fileSystem(*drives);
    QSet<QString> seen;
    for (const QString &folder : WineRegistry::installedGameFolders(registry) + wellKnownFolders) {
        if (budgetSpentWithin(prefix / "system.reg"))
            return;
        if (!firstOfItsName(seen, folder.toLower()))
            continue;
        try {
            const auto host = fileSystem.hostFolder(parseWinPath(folder));
            if (const auto game = host ? windowsGameAt(*host, *m_folderNames) : std::nullopt)
                add(found, underWine(*game, source, prefix.resolved(), wine));
        } catch (const PlatformError &) {
            // A folder on a drive the prefix lacks, or no path at all.
        }
    }
}

// Lutris keeps one YAML file per game, naming its prefix, its program and its Wine; the
// Flatpak keeps its own, with its own Wine runners.
void InstallationFinder::addLutris(QList<Installation> &found) const
{
    const HostPath flatpak = m_home / ".var/app/net.lutris.Lutris";
    const struct
    {
        HostPath games;
        HostPath data;
    } places[] = {
        {m_dataHome / "lutris/games", m_dataHome / "lutris"},
        {m_configHome / "lutris/games", m_dataHome / "lutris"},
        {flatpak / "data/lutris/games", flatpak / "data/lutris"},
        {flatpak / "config/lutris/games", flatpak / "data/lutris"},
    };
    for (const auto &place : places) {
        for (const HostPath &file : filesIn(place.games, ".yml")) {
            if (budgetSpentWithin(place.games))
                return;
            const auto config = readYaml(file);
            if (!config)
                continue;
            const HostPath prefix = expandedHome(yamlText(*config, "game", "prefix"));
            if (!isWinePrefix(prefix))
                continue;
            const QString version = yamlText(*config, "wine", "version");
            const HostPath runner = place.data / (QByteArray("runners/wine/") + HostNames::toBytes(version) + "/bin/wine");
            const HostPath wine = !version.isEmpty() && runner.isExecutableFile() ? runner : HostPath();
            HostPath exe = expandedHome(yamlText(*config, "game", "exe"));
            if (!exe.isEmpty() && !exe.isAbsolute())
                exe = prefix / exe.bytes();
            if (const auto game = exe.isEmpty() ? std::nullopt : windowsGameAt(exe.parent().parent(), *m_folderNames))
                add(found, underWine(*game, Installation::Source::Lutris, prefix.resolved(), wine));
            addPrefixGames(found, prefix, Installation::Source::Lutris, wine);
        }
    }
}

// The bottles of one Bottles data folder: those in its bottles folder (or the folder its
// preferences moved them to), and those made with a path of their own, which leave only a
// placeholder naming it.
QList<HostPath> InstallationFinder::bottlesOf(const HostPath &data) const
{
    HostPath folder = data / "bottles";
    if (const auto settings = readYaml(data / "data.yml")) {
        const HostPath custom = HostPath::fromText(yamlText(*settings, nullptr, "custom_bottles_path"));
        if (custom.isAbsolute())
            folder = custom;
    }
    QList<HostPath> bottles;
    for (const HostPath &bottle : foldersIn(folder)) {
        const auto placeholder = readYaml(bottle / "placeholder.yml");
        const HostPath path = HostPath::fromText(placeholder ? yamlText(*placeholder, nullptr, "Path") : QString());
        bottles << (path.isAbsolute() ? path : bottle);
    }
    return bottles;
}

// Each bottle is a prefix; bottle.yml names the Wine it runs with.
void InstallationFinder::addBottles(QList<Installation> &found) const
{
    for (const HostPath &data : {m_dataHome / "bottles", m_home / ".var/app/com.usebottles.bottles/data/bottles"}) {
        for (const HostPath &bottle : bottlesOf(data)) {
            if (budgetSpentWithin(data))
                return;
            HostPath wine;
            if (const auto config = readYaml(bottle / "bottle.yml")) {
                const QString runner = yamlText(*config, nullptr, "Runner");
                const HostPath program = data / (QByteArray("runners/") + HostNames::toBytes(runner) + "/bin/wine");
                if (!runner.isEmpty() && program.isExecutableFile())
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
        return HostPath::fromText(tilde < 0 ? path : path.replace(tilde, 1, m_home.text()));
    };
    for (const HostPath &config : {m_configHome / "heroic", m_home / ".var/app/com.heroicgameslauncher.hgl/config/heroic"}) {
        const QJsonArray installed = readJsonObject(config / "gog_store/installed.json").value(QStringLiteral("installed")).toArray();
        if (installed.isEmpty())
            continue;
        const QJsonObject defaults = readJsonObject(config / "config.json").value(QStringLiteral("defaultSettings")).toObject();
        QSet<QString> seen;
        for (const QJsonValue &entry : installed) {
            if (budgetSpentWithin(config / "gog_store/installed.json"))
                return;
            const QString appName = entry[QStringLiteral("appName")].toString();
            const QString installPath = entry[QStringLiteral("install_path")].toString();
            if (!firstOfItsName(seen, installPath))
                continue;
            const auto game = windowsGameAt(expanded(installPath), *m_folderNames);
            if (!game || appName.isEmpty())
                continue;
            const QJsonObject settings = readJsonObject(config / (QByteArray("GamesConfig/") + HostNames::toBytes(appName) + ".json"))
                                             .value(appName)
                                             .toObject();
            HostPath prefix = expanded(settings.value(QStringLiteral("winePrefix")).toString());
            if (prefix.isEmpty()) {
                const HostPath base = expanded(defaults.value(QStringLiteral("winePrefix"))
                                                   .toString(m_home.text() + QStringLiteral("/Games/Heroic/Prefixes/default")));
                prefix = base / HostNames::toBytes(withoutHeroicSpecials(HostNames::toText(game->folder.fileName())));
            }
            QJsonObject version = settings.value(QStringLiteral("wineVersion")).toObject();
            if (version.value(QStringLiteral("bin")).toString().isEmpty())
                version = defaults.value(QStringLiteral("wineVersion")).toObject();
            const HostPath bin = expanded(version.value(QStringLiteral("bin")).toString());
            if (bin.isEmpty())
                continue;
            if (version.value(QStringLiteral("type")).toString() != u"proton") {
                add(found, underWine(*game, Installation::Source::Heroic, prefix.resolved(), bin));
                continue;
            }
            // Proton keeps the prefix one folder down and is started through its own script.
            Installation proton = underWine(*game, Installation::Source::Heroic, (prefix / "pfx").resolved(), {});
            proton.systemWineAllowed = false;
            proton.start = {bin.bytes(), {"run", game->program.bytes()},
                            {{"STEAM_COMPAT_DATA_PATH", prefix.resolved().bytes()},
                             {"STEAM_COMPAT_CLIENT_INSTALL_PATH", (m_home / ".steam/steam").bytes()}},
                            game->program.parent()};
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
        HostPath folder;
        GameStart start;
    };
    const GameStart native{"steam", {"-applaunch", steamAppId}, {}, {}};
    const GameStart flatpak{"flatpak", {"run", "com.valvesoftware.Steam", "-applaunch", steamAppId}, {}, {}};
    const SteamRoot roots[] = {
        {m_dataHome / "Steam", native},
        {m_home / ".steam/steam", native},
        {m_home / ".var/app/com.valvesoftware.Steam/.local/share/Steam", flatpak},
    };
    for (const SteamRoot &root : roots) {
        const auto listFile = root.folder.findIgnoringCase("steamapps/libraryfolders.vdf");
        const auto libraries = parseKeyValues(listFile ? readLauncherFile(*listFile, jsonCap) : QByteArray());
        QSet<HostPath> seen;
        QList<HostPath> paths{root.folder};
        for (const QString &library : steamLibraries(libraries ? libraries->child(u"libraryfolders") : nullptr)) {
            const HostPath path = HostPath::fromText(library).resolved();
            if (firstOfItsName(seen, path))
                paths << path;
        }
        for (const HostPath &library : paths) {
            if (budgetSpentWithin(root.folder))
                return;
            const auto steamApps = library.findIgnoringCase("steamapps", false, m_folderNames.get());
            const auto game = steamApps ? windowsGameAt(*steamApps / "common/Unreal Gold", *m_folderNames) : std::nullopt;
            if (!game)
                continue;
            Installation steam = installationOf(*game, Installation::Source::Steam);
            const HostPath prefix = *steamApps / (QByteArray("compatdata/") + steamAppId + "/pfx");
            steam.prefix = isWinePrefix(prefix) ? prefix.resolved() : HostPath();
            steam.systemWineAllowed = false;
            steam.start = root.start;
            add(found, steam);
        }
    }
}

void InstallationFinder::addNative(QList<Installation> &found) const
{
    const auto game = nativeGameAt(m_dataHome / "OldUnreal/UnrealGold", *m_folderNames);
    if (!game)
        return;
    Installation native = installationOf(*game, Installation::Source::Native);
    native.start = {game->program.bytes(), {}, {}, game->program.parent()};
    add(found, native);
}

HostPath firstPrefix(const QList<Installation> &installations)
{
    for (const Installation &installation : installations) {
        if (!installation.prefix.isEmpty())
            return installation.prefix;
    }
    return {};
}


std::optional<Installation> installationLaidOutAt(const HostPath &folder, const HostPath &winePrefix)
{
    KeptFolderNames kept;
    if (const auto native = nativeGameAt(folder, kept)) {
        Installation found = installationOf(*native, Installation::Source::Native);
        found.start = {native->program.bytes(), {}, {}, native->program.parent()};
        return found;
    }
    std::optional<GameFolder> windows = windowsGameAt(folder, kept);
    if (!windows)
        windows = windowsSettingsAt(folder, kept);
    if (!windows)
        return std::nullopt;
    const HostPath drives = (winePrefix / "drive_c").canonical();
    const bool inPrefix = !drives.isEmpty() && folder.canonical().bytes().startsWith(QByteArray(drives.bytes() + '/'));
    Installation found = underWine(*windows, Installation::Source::WinePrefix, inPrefix ? winePrefix : HostPath(), {});
    if (!inPrefix)
        found.start.environment.clear(); // Wine's own default prefix
    return found;
}
