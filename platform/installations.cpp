/*
 * Finds installed copies of the game on this machine and describes how to start each.
 * InstallationFinder::find walks the sources in a fixed order: the WINEPREFIX prefix, ~/.wine,
 * Lutris, Bottles, Heroic, Steam, then the native build. Each source reads its launcher's own
 * files, turns candidate folders into GameFolder records through windowsGameAt or nativeGameAt,
 * and wraps them in an Installation with its start command. Every record goes through add, which
 * drops a game folder already found, so an earlier source wins over a later one that sees the same
 * copy. Config files that are missing, oversized or malformed are skipped rather than reported.
 */
#include "platform/installations.h"

#include "platform/drivetable.h"
#include "platform/filesystem.h"
#include "platform/keyvalues.h"
#include "platform/platformerror.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <yaml-cpp/yaml.h>

#include <optional>

namespace {

// Launcher files are small; anything far larger is not one of theirs.
constexpr qint64 configSizeCap = 16 * 1024 * 1024;

// Steam's number for the game, used both as the -applaunch argument and as the compatdata folder
// name of its Proton prefix.
const QString steamAppId = QStringLiteral("13250");

// Where the game's installers put it inside a prefix, as Windows paths.
const QStringList wellKnownFolders{QStringLiteral("C:\\Unreal"), QStringLiteral("C:\\UnrealGold"),
                                   QStringLiteral("C:\\Unreal Gold"), QStringLiteral("C:\\GOG Games\\Unreal Gold")};

// Empty for a missing path, a non-regular file, one over configSizeCap or one that cannot be
// opened, and callers treat empty as no config. Checking isFile before open keeps a pipe or a
// device from ever being opened.
QByteArray readConfig(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > configSizeCap || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The path below folder whose components match relative's ignoring letter case, exact
// matches first; empty when there is none.
QString findIgnoringCase(const QString &folder, const QString &relative)
{
    QString current = folder;
    // Walks one component at a time. An exact name is taken without listing the folder; only on a
    // miss is the folder listed, sorted by name, so the first case-insensitive match in that order
    // wins. For example, folder /g and System/Unreal.exe with only /g/system/UNREAL.EXE on disk
    // yields /g/system/UNREAL.EXE.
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
        // One component with no match ends the whole search with empty text, which callers read as
        // not found.
        if (match == names.end())
            return {};
        current += u'/' + *match;
    }
    return current;
}

// Empty text is refused first, since it would otherwise test /drive_c and /system.reg at the root.
bool isWinePrefix(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path + QStringLiteral("/drive_c")).isDir()
        && QFileInfo(path + QStringLiteral("/system.reg")).isFile();
}

// A found copy: its cleaned folder, its Maps folder and the program to start, the last two spelled
// as they are on disk.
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
    // Both paths must exist and be of the right kind; findIgnoringCase only proves a name exists,
    // not whether it is a file or a folder.
    if (program.isEmpty() || !QFileInfo(program).isFile() || maps.isEmpty() || !QFileInfo(maps).isDir())
        return std::nullopt;
    return GameFolder{QDir::cleanPath(folder), maps, program};
}

// The native programs of the community builds, this machine's own first.
QStringList nativePrograms()
{
    // The community builds come amd64, x86, arm64 by default. An arm machine moves arm64 first and
    // an i386 one moves x86 first, so on i386 the order becomes x86, amd64, arm64. The two
    // UnrealLinux.bin names are tried last on every machine.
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
    // Maps is checked once up front; then the first listed program that is an executable regular
    // file wins, so nativePrograms' order decides which build starts.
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
    // Fills only the fields every source shares; callers set the prefix, the Wine and the start
    // command themselves.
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
    // Runs wine with the program as its argument, WINEPREFIX set and the program's own folder as
    // working folder; an empty wine falls back to the bare name wine.
    found.start = {wine.isEmpty() ? QStringLiteral("wine") : wine, {game.program}, {{QStringLiteral("WINEPREFIX"), prefix}},
                   QFileInfo(game.program).absolutePath()};
    return found;
}

bool alreadyFound(const QList<Installation> &found, const QString &gameFolder)
{
    // Compares canonical paths, which resolve symbolic links, so one copy reached through a link
    // or another spelling counts once.
    const QString canonical = QFileInfo(gameFolder).canonicalFilePath();
    return std::any_of(found.begin(), found.end(), [&](const Installation &installation) {
        return QFileInfo(installation.gameFolder).canonicalFilePath() == canonical;
    });
}

void add(QList<Installation> &found, Installation installation)
{
    // The first installation of a folder is kept and later ones are dropped, which makes the call
    // order in find a priority order.
    if (!alreadyFound(found, installation.gameFolder))
        found.append(std::move(installation));
}

// A value of a YAML map, or empty text when the document does not have it.
QString yamlText(const YAML::Node &node, const char *section, const char *key)
{
    try {
        // A null section reads the key at the top level, as bottle.yml's Runner is read. A missing
        // key or a map or list where a scalar is expected gives empty text, and exceptions are
        // caught, so callers only ever get text.
        const YAML::Node value = section ? node[section][key] : node[key];
        return value && value.IsScalar() ? QString::fromStdString(value.as<std::string>()) : QString();
    } catch (const YAML::Exception &) {
        return {};
    }
}

std::optional<YAML::Node> readYaml(const QString &path)
{
    const QByteArray text = readConfig(path);
    if (text.isEmpty())
        return std::nullopt;
    try {
        YAML::Node document = YAML::Load(text.toStdString());
        // Only a document whose top level is a map is returned, since yamlText indexes it by key;
        // empty files and parse errors give nothing.
        return document.IsMap() ? std::optional(document) : std::nullopt;
    } catch (const YAML::Exception &) {
        return std::nullopt;
    }
}

QJsonObject readJsonObject(const QString &path)
{
    // Text that is not JSON with an object at the top gives an empty object, so the lookups that
    // follow yield empty values instead of failing.
    return QJsonDocument::fromJson(readConfig(path)).object();
}

QStringList filesIn(const QString &folder, const QString &pattern)
{
    QStringList paths;
    const QDir dir(folder);
    // Matching file names in name order, as full paths; a missing folder gives an empty list.
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

QStringList foldersIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

InstallationFinder::InstallationFinder(const QProcessEnvironment &environment)
{
    // Each location comes from the given environment, falling back to the XDG defaults below HOME,
    // and HOME itself to Qt's home path.
    m_home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    m_dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    m_configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    m_winePrefix = environment.value(QStringLiteral("WINEPREFIX"));
}

QList<Installation> InstallationFinder::find() const
{
    QList<Installation> found;
    // An explicit WINEPREFIX is searched first, so a copy it shares with ~/.wine or a launcher is
    // recorded with that source.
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

// The game where the prefix's registry says its installer put it, or at a well-known folder.
void InstallationFinder::addPrefixGames(QList<Installation> &found, const QString &prefix,
                                        Installation::Source source, const QString &wine) const
{
    if (!isWinePrefix(prefix))
        return;
    // Without a drive table no Windows path can be mapped to a host folder, so the whole prefix is
    // skipped.
    const auto drives = DriveTable::fromWinePrefix(prefix);
    if (!drives)
        return;
    const FileSystem fileSystem(*drives);
    // Registry folders come before the well-known ones, so copies the installers recorded are
    // added first; each Windows path is mapped through the prefix's drives to a host folder before
    // windowsGameAt checks it.
    for (const QString &folder : WineRegistry::installedGameFolders(WineRegistry::read(prefix)) + wellKnownFolders) {
        try {
            const auto host = fileSystem.hostFolder(parseWinPath(folder));
            if (const auto game = host ? windowsGameAt(*host) : std::nullopt)
                add(found, underWine(*game, source, QDir::cleanPath(prefix), wine));
        } catch (const PlatformError &) {
            // A folder on a drive the prefix lacks, or no path at all.
        }
    }
}

// Lutris keeps one YAML file per game, naming its prefix, its program and its Wine.
void InstallationFinder::addLutris(QList<Installation> &found) const
{
    // Both the data and the config locations are searched; a game file present in both yields one
    // installation through add.
    for (const QString &folder : QStringList{m_dataHome + QStringLiteral("/lutris/games"), m_configHome + QStringLiteral("/lutris/games")}) {
        for (const QString &file : filesIn(folder, QStringLiteral("*.yml"))) {
            const auto config = readYaml(file);
            if (!config)
                continue;
            const QString prefix = yamlText(*config, "game", "prefix");
            if (!isWinePrefix(prefix))
                continue;
            const QString version = yamlText(*config, "wine", "version");
            const QString runner = m_dataHome + QStringLiteral("/lutris/runners/wine/") + version + QStringLiteral("/bin/wine");
            // The Lutris runner is used only when the named build exists and is executable;
            // otherwise wine stays empty and the start falls back to plain wine. A version X gives
            // <data home>/lutris/runners/wine/X/bin/wine.
            const QString wine = !version.isEmpty() && QFileInfo(runner).isExecutable() ? runner : QString();
            QString exe = yamlText(*config, "game", "exe");
            // A relative exe is taken as relative to the prefix.
            if (!exe.isEmpty() && QFileInfo(exe).isRelative())
                exe = prefix + u'/' + exe;
            // The game folder is two levels above the exe, as in <game>/System/Unreal.exe;
            // windowsGameAt then confirms it.
            const QString besideExe = QFileInfo(QFileInfo(exe).absolutePath()).absolutePath();
            if (const auto game = exe.isEmpty() ? std::nullopt : windowsGameAt(besideExe))
                add(found, underWine(*game, Installation::Source::Lutris, QDir::cleanPath(prefix), wine));
            // The prefix is also searched through its registry and the well-known folders, with
            // Lutris as source and the same Wine; a copy already added from exe is dropped there
            // by add.
            addPrefixGames(found, prefix, Installation::Source::Lutris, wine);
        }
    }
}

// Each bottle is a prefix; bottle.yml names the Wine it runs with.
void InstallationFinder::addBottles(QList<Installation> &found) const
{
    for (const QString &data : QStringList{m_dataHome + QStringLiteral("/bottles"),
                                m_home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles")}) {
        // Each folder under bottles/bottles is offered as a prefix; addPrefixGames rejects any
        // without drive_c and system.reg.
        for (const QString &bottle : foldersIn(data + QStringLiteral("/bottles"))) {
            QString wine;
            // A bottle with no readable bottle.yml, or whose runner is missing, is still searched,
            // with empty wine.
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
// Wine or Proton it runs with.
void InstallationFinder::addHeroic(QList<Installation> &found) const
{
    // The native and the Flatpak configuration folders are read alike.
    for (const QString &config : QStringList{m_configHome + QStringLiteral("/heroic"),
                                  m_home + QStringLiteral("/.var/app/com.heroicgameslauncher.hgl/config/heroic")}) {
        const QJsonArray installed =
            readJsonObject(config + QStringLiteral("/gog_store/installed.json")).value(QStringLiteral("installed")).toArray();
        for (const QJsonValue &entry : installed) {
            const QString appName = entry[QStringLiteral("appName")].toString();
            const auto game = windowsGameAt(entry[QStringLiteral("install_path")].toString());
            // A game counts only where install_path holds a Windows build and the entry names an
            // app; the app name picks both the settings file and the key inside it.
            if (!game || appName.isEmpty())
                continue;
            const QJsonObject settings = readJsonObject(config + QStringLiteral("/GamesConfig/") + appName
                                                        + QStringLiteral(".json"))
                                             .value(appName)
                                             .toObject();
            const QString prefix = settings.value(QStringLiteral("winePrefix")).toString();
            const QJsonObject version = settings.value(QStringLiteral("wineVersion")).toObject();
            const QString bin = version.value(QStringLiteral("bin")).toString();
            // Without a prefix or a Wine binary the game cannot be started, so it is left out.
            if (prefix.isEmpty() || bin.isEmpty())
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

// Steam lists its libraries in libraryfolders.vdf; the game is app 13250, run by Steam itself.
void InstallationFinder::addSteam(QList<Installation> &found) const
{
    // A Steam installation folder with the command that starts the game through that Steam, either
    // the native client or the Flatpak one.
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
    // Where two roots are the same folder through a link, add's canonical comparison keeps the
    // copy once.
    const SteamRoot roots[] = {
        {m_dataHome + QStringLiteral("/Steam"), native},
        {m_home + QStringLiteral("/.steam/steam"), native},
        {m_home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"), flatpak},
    };
    for (const SteamRoot &root : roots) {
        const auto libraries = parseKeyValues(readConfig(root.folder + QStringLiteral("/steamapps/libraryfolders.vdf")));
        static const KeyValues noLibraries;
        // A missing or unparsable libraryfolders.vdf leaves only the root itself to search;
        // iterating the empty noLibraries keeps one loop for both cases.
        const KeyValues *list = libraries ? libraries->child(u"libraryfolders") : nullptr;
        QStringList paths{root.folder};
        for (const KeyValues &library : (list ? list : &noLibraries)->children) {
            // Newer files give each library a block with its path; older ones the path itself.
            const KeyValues *path = library.child(u"path");
            paths << (path ? path->value : library.value);
        }
        for (const QString &library : paths) {
            // An entry with neither a path child nor a value gives empty text and is skipped.
            if (library.isEmpty())
                continue;
            const auto game = windowsGameAt(library + QStringLiteral("/steamapps/common/Unreal Gold"));
            if (!game)
                continue;
            Installation steam = installationOf(*game, Installation::Source::Steam);
            const QString prefix = library + QStringLiteral("/steamapps/compatdata/") + steamAppId + QStringLiteral("/pfx");
            // The Proton prefix is recorded only when it already exists; either way Steam itself
            // starts the game, so start is the root's -applaunch command and not a Wine one.
            steam.prefix = isWinePrefix(prefix) ? QDir::cleanPath(prefix) : QString();
            steam.systemWineAllowed = false;
            steam.start = root.start;
            add(found, steam);
        }
    }
}

void InstallationFinder::addNative(QList<Installation> &found) const
{
    // Only OldUnreal/UnrealGold below the data home is looked at for a native build.
    const auto game = nativeGameAt(m_dataHome + QStringLiteral("/OldUnreal/UnrealGold"));
    if (!game)
        return;
    Installation native = installationOf(*game, Installation::Source::Native);
    // The native program starts directly from its own folder, with no arguments and no extra
    // environment.
    native.start = {game->program, {}, {}, QFileInfo(game->program).absolutePath()};
    add(found, native);
}

QString firstPrefix(const QList<Installation> &installations)
{
    // Takes the prefix of the first installation that has one, in find's order, or empty text;
    // native copies and Steam copies without a compatdata prefix are passed over.
    for (const Installation &installation : installations) {
        if (!installation.prefix.isEmpty())
            return installation.prefix;
    }
    return {};
}
