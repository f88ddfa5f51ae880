#include "platform/games/gamecatalog.h"

#include "platform/games/casefolded.h"
#include "platform/games/gamesettings.h"
#include "platform/games/installations.h"
#include "platform/games/logging.h"
#include "platform/matchoptions.h"
#include "platform/windows1252.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

// A text file of the game's is a few kilobytes; a mod's rarely more than a hundred.
constexpr qint64 largestTextFile = 1024 * 1024;
// Longer names and help texts are cut: they are shown in one line or one tip.
constexpr qsizetype longestShown = 256;

// The packages of the game and its mission pack, whose game types the menus offer by kind;
// every other package's are a mod's, and always offered.
constexpr QStringView stockPackages[] = {u"UnrealI", u"UnrealShare", u"UPak"};
constexpr QStringView enginePackage = u"Engine";
// The packages the game's own table of game types names classes of.
constexpr QStringView tabledPackages[] = {u"UnrealI", u"UnrealShare", u"UPak", u"UDSDemo", u"Engine"};
// The mission pack's death matches that start their own four bots, whatever the settings say,
// and the classes derived from them.
constexpr QStringView ownBotTypes[] = {u"UPak.UPakGame", u"UPak.CloakGame"};
// Parents are followed no further: a real game type is a few classes below GameInfo.
constexpr int deepestLineage = 16;

// Whether the names are one, letter case ignored; names of other lengths are told apart
// without comparing them, as thousands of a mod's are.
bool sameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString decoded(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArrayView units = bytes.sliced(2);
        // Each code unit as it stands: a second mark in the text is a character, not a change
        // of byte order.
        return QString(reinterpret_cast<const QChar *>(units.data()), units.size() / 2);
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    QString text(bytes.size(), Qt::Uninitialized);
    std::transform(bytes.begin(), bytes.end(), text.begin(), [](char byte) { return QChar(Windows1252::toUnicode(quint8(byte))); });
    return text;
}

QString shownText(QStringView text)
{
    QString shown;
    for (const QChar c : text) {
        if (!Windows1252::isControl(c.unicode()))
            shown += c;
    }
    return shown.size() > longestShown ? shown.first(longestShown - 1) + u'…' : shown;
}

QStringView unquoted(QStringView value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.sliced(1, value.size() - 2);
    return value;
}

// The fields of an object's line that the catalog reads, as views of the line's text.
struct ObjectFields
{
    QStringView name;
    QStringView metaClass;
    QStringView description;
};

// The fields of "(Key=Value,Key="Value, with commas")", keys in any case; the last of a key
// counts.
ObjectFields structFields(QStringView value)
{
    ObjectFields fields;
    value = value.trimmed();
    if (!value.startsWith(u'(') || !value.endsWith(u')'))
        return fields;
    value = value.sliced(1, value.size() - 2);
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == u'"')
            quoted = !quoted;
        if (i < value.size() && (quoted || value[i] != u','))
            continue;
        const QStringView field = value.sliced(start, i - start);
        if (const qsizetype equals = field.indexOf(u'='); equals > 0) {
            const QStringView key = field.first(equals).trimmed();
            const QStringView fieldValue = unquoted(field.sliced(equals + 1));
            if (sameName(key, u"Name"))
                fields.name = fieldValue;
            else if (sameName(key, u"MetaClass"))
                fields.metaClass = fieldValue;
            else if (sameName(key, u"Description"))
                fields.description = fieldValue;
        }
        start = i + 1;
    }
    return fields;
}

// A "Key=Value" line, each part a view of the file's text, and whether its section is the one
// that lists the classes, told once a section.
struct Line
{
    QStringView section;
    QStringView key;
    QStringView value;
    bool inPublic;
};

QList<Line> linesOf(const QString &text)
{
    QList<Line> lines;
    QStringView section;
    bool inPublic = false;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.sliced(1, line.size() - 2).trimmed();
            inPublic = sameName(section, u"Public");
        } else if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !line.startsWith(u';')) {
            lines.append({section, line.first(equals).trimmed(), line.sliced(equals + 1), inPublic});
        }
    }
    return lines;
}

QStringView classPart(QStringView name)
{
    return name.sliced(name.indexOf(u'.') + 1);
}

QStringView packagePart(QStringView name)
{
    return name.first(std::max<qsizetype>(name.indexOf(u'.'), 0));
}

template <size_t N>
bool isAnyOf(QStringView name, const QStringView (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names), [name](QStringView listed) { return sameName(name, listed); });
}

// How the game's menus order their game types: "Class [Package]", letter case ignored.
QString menuOrderKey(QStringView name)
{
    return classPart(name).toString() + QStringLiteral(" [") + packagePart(name) + u']';
}

QList<GameClass> sortedByShownName(QList<GameClass> classes)
{
    std::stable_sort(classes.begin(), classes.end(), [](const GameClass &a, const GameClass &b) {
        return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
    });
    return classes;
}

void addTextFilesOf(GameCatalog &catalog, const HostPath &folder)
{
    KeptFolderNames names;
    QList<QByteArray> files;
    for (const KeptFolderNames::Entry &entry : names.entriesOf(folder)) {
        if (!entry.isFolder && entry.name.toLower().endsWith(".int"))
            files.append(entry.name);
    }
    std::sort(files.begin(), files.end());
    for (const QByteArray &name : files) {
        const FileRead read = (folder / name).readRegularFile(largestTextFile);
        if (read)
            catalog.addTextFile(read.bytes, QString::fromLatin1(name.first(name.size() - 4)));
        else
            qCDebug(gamesLog) << "passed over" << (folder / name).text() << "which cannot be read";
    }
}

} // namespace

void GameCatalog::addTextFile(QByteArrayView bytes, QStringView package)
{
    const QString text = decoded(bytes);
    const QList<Line> lines = linesOf(text);
    // Each section's GameName, the last one written, read in one pass over the file.
    QHash<QString, QString> gameNames;
    for (const Line &line : lines) {
        if (sameName(line.key, u"GameName"))
            gameNames.insert(caseFolded(line.section), shownText(unquoted(line.value)));
    }
    if (!package.isEmpty()) {
        const QString prefix = caseFolded(package) + u'.';
        for (auto name = gameNames.cbegin(); name != gameNames.cend(); ++name) {
            if (!name->isEmpty())
                m_gameNames.insert(prefix + name.key(), *name);
        }
    }
    m_offered.reset();
    for (const Line &line : lines) {
        if (!line.inPublic || !sameName(line.key, u"Object"))
            continue;
        const ObjectFields fields = structFields(line.value);
        const bool gameType = sameName(fields.metaClass, u"Engine.GameInfo");
        const bool mutator = sameName(fields.metaClass, u"Engine.Mutator");
        if (!gameType && !mutator)
            continue;
        const QString name = fields.name.toString();
        if (!isClassName(name)) {
            qCDebug(gamesLog) << "passed over the class name" << name << "which is not Package.Class";
            continue;
        }
        if (gameType) {
            // The first file to list a class names it, where its package's file does not.
            const QString shown = gameNames.isEmpty() ? QString() : gameNames.value(caseFolded(classPart(name)));
            if (!shown.isEmpty() && !m_listedNames.contains(caseFolded(name)))
                m_listedNames.insert(caseFolded(name), shown);
            add(m_gameTypes, {name, classPart(name).toString(), {}});
        } else {
            const QStringView description = fields.description;
            const qsizetype comma = description.indexOf(u',');
            const QString shown = shownText(comma < 0 ? description : description.first(comma));
            const QString help = comma < 0 ? QString() : shownText(description.sliced(comma + 1).trimmed());
            add(m_mutators, {name, shown.isEmpty() ? classPart(name).toString() : shown, help});
        }
    }
}

void GameCatalog::add(QList<GameClass> &classes, GameClass found)
{
    const QString key = caseFolded(found.name);
    if (m_known.contains(key))
        return;
    m_known.insert(key);
    classes.append(std::move(found));
}

GameCatalog GameCatalog::ofInstallation(const Installation &game)
{
    GameCatalog catalog;
    // A native build keeps its program in a folder of its own (System64), and its text files
    // may lie there or in System.
    const HostPath program = programFolderOf(game);
    addTextFilesOf(catalog, program);
    if (const auto system = game.gameFolder.findIgnoringCase("System", true); system && !system->sameFileAs(program))
        addTextFilesOf(catalog, *system);
    if (const auto localized = game.gameFolder.findIgnoringCase("SystemLocalized", true)) {
        catalog.m_communityPatch = true;
        if (const auto texts = localized->findIgnoringCase("int", true))
            addTextFilesOf(catalog, *texts);
    }
    return catalog;
}

void GameCatalog::setAncestry(ParentLookup parentOf)
{
    m_parentOf = std::move(parentOf);
    m_offered.reset();
}

QString GameCatalog::gameNameOf(const QString &className) const
{
    const QString key = caseFolded(className);
    const QString own = m_gameNames.value(key);
    return own.isEmpty() ? m_listedNames.value(key) : own;
}

// The kind of a game type, whether it starts its own bots, and its shown name: from the
// game's table where it names the class, else up the classes it derives from.
GameCatalog::Lineage GameCatalog::lineageOf(const QString &className, bool kindNeeded) const
{
    // The game's own table of its stock types, and the classes its menus tell kinds by.
    static constexpr struct
    {
        QStringView name;
        Kind kind;
    } stockKinds[] = {
        {u"UnrealShare.CoopGame", Kind::Coop},
        {u"UPak.UPakCoopGame", Kind::Coop},
        {u"UnrealI.DarkMatch", Kind::DeathMatch},
        {u"UnrealI.KingOfTheHill", Kind::DeathMatch},
        {u"UnrealShare.DeathMatchGame", Kind::DeathMatch},
        {u"UnrealShare.TeamGame", Kind::DeathMatch},
        {u"UPak.CloakGame", Kind::DeathMatch},
        {u"UPak.CloakMatch", Kind::DeathMatch},
        {u"UPak.GravityMatch", Kind::DeathMatch},
        {u"UPak.MarineMatch", Kind::DeathMatch},
        {u"UPak.TerranWeaponMatch", Kind::DeathMatch},
        {u"UPak.UPakGame", Kind::DeathMatch},
        {u"UnrealShare.SinglePlayer", Kind::SinglePlayer},
        {u"UnrealShare.VRikersGame", Kind::SinglePlayer},
        {u"UPak.CrashSiteGame", Kind::SinglePlayer},
        {u"UPak.DuskFallsGame", Kind::SinglePlayer},
        {u"UPak.UPakSinglePlayer", Kind::SinglePlayer},
        {u"UDSDemo.CSSinglePlayer", Kind::UnrealGameInfo},
        {u"UDSDemo.CSMovie", Kind::UnrealGameInfo},
        {u"UnrealI.EndGame", Kind::UnrealGameInfo},
        {u"UnrealI.Intro", Kind::UnrealGameInfo},
        {u"UnrealShare.EntryGameInfo", Kind::UnrealGameInfo},
        {u"UnrealShare.UnrealGameInfo", Kind::UnrealGameInfo},
        {u"UPak.TestGameInfo", Kind::UnrealGameInfo},
        {u"UPak.UPakIntro", Kind::UnrealGameInfo},
        {u"UPak.UPakTransitionInfo", Kind::UnrealGameInfo},
        {u"UPak.CreditsGame", Kind::GameInfo},
        {u"Engine.GameInfo", Kind::GameInfo},
    };
    Lineage lineage;
    std::optional<Kind> kind;
    QString current = className;
    for (int depth = 0; depth < deepestLineage; ++depth) {
        if (lineage.shown.isEmpty())
            lineage.shown = gameNameOf(current);
        if (!kind && isAnyOf(packagePart(current), tabledPackages)) {
            const auto stock = std::find_if(std::begin(stockKinds), std::end(stockKinds),
                                            [&current](const auto &entry) { return sameName(current, entry.name); });
            if (stock != std::end(stockKinds)) {
                kind = stock->kind;
                lineage.ownBots = isAnyOf(current, ownBotTypes);
            }
        }
        if ((kind || !kindNeeded) && !lineage.shown.isEmpty())
            break;
        const std::optional<QString> parent = m_parentOf ? m_parentOf(current) : std::nullopt;
        if (!parent || !isClassName(*parent)) {
            if (parent && parent->isEmpty() && !kind)
                kind = Kind::GameInfo; // a class of no parent, as GameInfo is
            break;
        }
        current = *parent;
    }
    lineage.kind = kind.value_or(Kind::Unknown);
    if (lineage.shown.isEmpty())
        lineage.shown = classPart(className).toString();
    return lineage;
}

// The engine's own types never; the stock packages' death matches and co-operative games;
// every type of a mod.
bool GameCatalog::isOffered(const QString &className, Kind kind)
{
    const QStringView package = packagePart(className);
    if (package.compare(enginePackage, Qt::CaseInsensitive) == 0)
        return false;
    if (isAnyOf(package, stockPackages))
        return kind == Kind::DeathMatch || kind == Kind::Coop;
    return true;
}

// A death match reads its bots from the settings, unless it starts its own; the other kinds
// have none. A type of unknown kind keeps the setting: nothing is taken away on a guess.
GameBots GameCatalog::botsOf(const Lineage &lineage)
{
    switch (lineage.kind) {
    case Kind::DeathMatch:
        return lineage.ownBots ? GameBots::Own : GameBots::Settings;
    case Kind::Unknown:
        return GameBots::Settings;
    default:
        return GameBots::None;
    }
}

GameBots GameCatalog::botsOf(const QString &className) const
{
    return isClassName(className) ? botsOf(lineageOf(className, true)) : GameBots::Settings;
}

QList<GameClass> GameCatalog::gameTypes() const
{
    if (m_offered)
        return *m_offered;
    QList<GameClass> offered;
    QHash<QString, int> named; // how many types share each shown name, in lower case
    for (const GameClass &type : m_gameTypes) {
        // A mod's types are offered whatever their kind.
        const Lineage lineage = lineageOf(type.name, isAnyOf(packagePart(type.name), stockPackages));
        if (!isOffered(type.name, lineage.kind))
            continue;
        offered.append({type.name, lineage.shown, {}});
        ++named[caseFolded(lineage.shown)];
    }
    for (GameClass &type : offered) {
        if (named.value(caseFolded(type.shown)) > 1)
            type.shown += QStringLiteral(" [") + type.name + u']';
    }
    // Each key made once: thousands of types are sorted by them.
    std::vector<std::pair<QString, qsizetype>> order;
    order.reserve(size_t(offered.size()));
    for (qsizetype i = 0; i < offered.size(); ++i)
        order.emplace_back(caseFolded(menuOrderKey(offered[i].name)), i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<GameClass> sorted;
    sorted.reserve(offered.size());
    for (const auto &[key, at] : order)
        sorted.append(std::move(offered[at]));
    m_offered = sorted;
    return sorted;
}

QList<GameClass> GameCatalog::mutators() const
{
    return sortedByShownName(m_mutators);
}

std::optional<GameClass> GameCatalog::find(const QList<GameClass> &classes, QStringView name)
{
    const auto found = std::find_if(classes.begin(), classes.end(), [name](const GameClass &listed) {
        return listed.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == classes.end() ? std::nullopt : std::optional<GameClass>(*found);
}

QString whyNoBots(GameBots bots)
{
    switch (bots) {
    case GameBots::Own:
        return QStringLiteral("This game type starts its own bots.");
    case GameBots::None:
        return QStringLiteral("This game type has no bots.");
    case GameBots::Settings:
        break;
    }
    return {};
}
