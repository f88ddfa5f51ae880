#include "platform/games/gamecatalog.h"

#include "platform/games/gamesettings.h"
#include "platform/games/installations.h"
#include "platform/games/logging.h"
#include "platform/matchoptions.h"
#include "platform/windows1252.h"

#include <QHash>
#include <algorithm>

namespace {

// A text file of the game's is a few kilobytes; a mod's rarely more than a hundred.
constexpr qint64 largestTextFile = 1024 * 1024;
// Longer names and help texts are cut: they are shown in one line or one tip.
constexpr qsizetype longestShown = 256;

// The engine's own game types, which no menu offers a player.
constexpr QStringView internalGameTypes[] = {u"EntryGameInfo", u"UnrealGameInfo", u"VRikersGame"};

QString decoded(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArrayView units = bytes.sliced(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(units.data()), units.size() / 2);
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

// The fields of "(Key=Value,Key="Value, with commas")", keys in lower case.
QHash<QString, QString> structFields(QStringView value)
{
    QHash<QString, QString> fields;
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
        if (const qsizetype equals = field.indexOf(u'='); equals > 0)
            fields.insert(field.first(equals).trimmed().toString().toLower(), unquoted(field.sliced(equals + 1)).toString());
        start = i + 1;
    }
    return fields;
}

// A "Key=Value" line, each part a view of the file's text.
struct Line
{
    QStringView section;
    QStringView key;
    QStringView value;

    bool is(QStringView inSection, QStringView named) const
    {
        return key.compare(named, Qt::CaseInsensitive) == 0 && section.compare(inSection, Qt::CaseInsensitive) == 0;
    }
};

QList<Line> linesOf(const QString &text)
{
    QList<Line> lines;
    QStringView section;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.sliced(1, line.size() - 2).trimmed();
        } else if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !line.startsWith(u';')) {
            lines.append({section, line.first(equals).trimmed(), line.sliced(equals + 1)});
        }
    }
    return lines;
}

QStringView classPart(QStringView name)
{
    return name.sliced(name.indexOf(u'.') + 1);
}

bool isInternal(QStringView name)
{
    return std::any_of(std::begin(internalGameTypes), std::end(internalGameTypes),
                       [name](QStringView internal) { return classPart(name).compare(internal, Qt::CaseInsensitive) == 0; });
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
            catalog.addTextFile(read.bytes);
        else
            qCDebug(gamesLog) << "passed over" << (folder / name).text() << "which cannot be read";
    }
}

} // namespace

void GameCatalog::addTextFile(QByteArrayView bytes)
{
    const QString text = decoded(bytes);
    const QList<Line> lines = linesOf(text);
    const auto gameName = [&lines](QStringView name) {
        QStringView found;
        for (const Line &line : lines) {
            if (line.is(classPart(name), u"GameName"))
                found = unquoted(line.value);
        }
        return found.isEmpty() ? classPart(name).toString() : shownText(found);
    };
    for (const Line &line : lines) {
        if (!line.is(u"Public", u"Object"))
            continue;
        const QHash<QString, QString> fields = structFields(line.value);
        const QString metaClass = fields.value(QStringLiteral("metaclass"));
        const bool gameType = metaClass.compare(u"Engine.GameInfo", Qt::CaseInsensitive) == 0;
        const bool mutator = metaClass.compare(u"Engine.Mutator", Qt::CaseInsensitive) == 0;
        if (!gameType && !mutator)
            continue;
        const QString name = fields.value(QStringLiteral("name"));
        if (!isClassName(name)) {
            qCDebug(gamesLog) << "passed over the class name" << name << "which is not Package.Class";
            continue;
        }
        if (gameType && !isInternal(name)) {
            add(m_gameTypes, {name, gameName(name), {}});
        } else if (mutator) {
            const QString description = fields.value(QStringLiteral("description"));
            const qsizetype comma = description.indexOf(u',');
            const QString shown = shownText(comma < 0 ? QStringView(description) : QStringView(description).first(comma));
            const QString help = comma < 0 ? QString() : shownText(QStringView(description).sliced(comma + 1).trimmed());
            add(m_mutators, {name, shown.isEmpty() ? classPart(name).toString() : shown, help});
        }
    }
}

void GameCatalog::add(QList<GameClass> &classes, GameClass found)
{
    const QString key = found.name.toLower();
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

QList<GameClass> GameCatalog::gameTypes() const
{
    return sortedByShownName(m_gameTypes);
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
