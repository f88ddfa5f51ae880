/*
 * Holds what Find Map decides without any window. FoundMapKeys::of folds a map's texts once and
 * reads its player range, so filtering and sorting never fold again. MapFilter::parse turns the
 * find field into words and keyed conditions, and matches() tests a map against them using its
 * `searched` key. sortFoundMaps orders indices into two lists that must line up, the maps and
 * their keys. pickAtRandom chooses among the shown indices.
 */
#include "core/mapfinder.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

std::optional<FindColumn> findColumnNamed(QStringView option)
{
    for (const FindColumnInfo &info : findColumns) {
        // Names compare without letter case; an unknown name gives nothing.
        if (option.compare(QLatin1String(info.option), Qt::CaseInsensitive) == 0)
            return info.column;
    }
    return std::nullopt;
}

std::optional<PlayerRange> playerRangeOf(QStringView text)
{
    // At most three digits per number, so "1234" reads as 123 and 4.
    static const QRegularExpression number(QStringLiteral("\\d{1,3}"));
    QList<int> numbers;
    for (auto match = number.globalMatch(text); match.hasNext();)
        numbers << match.next().captured().toInt();
    if (numbers.isEmpty())
        return std::nullopt;
    const QString lower = text.toString().toLower();
    // One number: "Up to 6" gives 1 to 6, "8+" gives 8 to 999, 999 standing for no upper limit.
    if (numbers.size() == 1 && lower.contains(QLatin1String("up to")))
        return PlayerRange{1, numbers.first()};
    if (numbers.size() == 1 && lower.contains(u'+'))
        return PlayerRange{numbers.first(), 999};
    // Only the first two numbers count, in either order: "8-4 Players" gives 4 to 8, "2 to 4 of
    // 16" gives 2 to 4, and "6" gives 6 to 6.
    const auto [least, most] = std::minmax_element(numbers.cbegin(), numbers.cbegin() + qMin<qsizetype>(numbers.size(), 2));
    return PlayerRange{*least, *most};
}

QString foldedForFinding(QStringView text)
{
    // NFKD splits "é" into "e" and a combining accent; dropping non-spacing marks and case folding
    // then turns "Café" into "cafe".
    QString folded = text.toString().normalized(QString::NormalizationForm_KD);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return folded.toCaseFolded();
}

namespace {

std::optional<bool> yesOrNo(QStringView value)
{
    if (value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

} // namespace

MapFilter MapFilter::parse(QStringView text)
{
    MapFilter filter;
    // A word is a key only when its colon is not the first character and its value reads;
    // "players:lots" and ":6" are searched as plain words.
    for (const QStringView word : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = word.indexOf(u':');
        const QStringView key = colon > 0 ? word.first(colon) : QStringView();
        const QStringView value = colon > 0 ? word.sliced(colon + 1) : QStringView();
        if (key.compare(QLatin1String("players"), Qt::CaseInsensitive) == 0 && playerRangeOf(value))
            filter.m_players = playerRangeOf(value);
        else if (key.compare(QLatin1String("loads"), Qt::CaseInsensitive) == 0 && yesOrNo(value))
            filter.m_loads = yesOrNo(value);
        else if (key.compare(QLatin1String("fav"), Qt::CaseInsensitive) == 0 && yesOrNo(value))
            filter.m_favourite = yesOrNo(value);
        else
            filter.m_words << foldedForFinding(word);
    }
    return filter;
}

bool MapFilter::isEmpty() const
{
    return m_words.isEmpty() && !m_players && !m_loads && !m_favourite;
}

bool MapFilter::matches(const FoundMap &map, QStringView searched) const
{
    if (m_favourite && map.favourite != *m_favourite)
        return false;
    // The loads condition drops unread maps whichever way it asks, since their load problem is not
    // known yet.
    if (m_loads && (!map.read || map.loadProblem.isEmpty() != *m_loads))
        return false;
    if (m_players) {
        const std::optional<PlayerRange> range = playerRangeOf(map.players);
        // Ranges must overlap: a filter of 6 to 6 keeps a "4-8" map and drops "2 to 4"; a map
        // whose players text gives no range is dropped.
        if (!range || range->most < m_players->least || range->least > m_players->most)
            return false;
    }
    // Every word must be a substring; with no words this holds for every map.
    return std::all_of(m_words.cbegin(), m_words.cend(), [searched](const QString &word) { return searched.contains(word); });
}

FoundMapKeys FoundMapKeys::of(const FoundMap &map)
{
    FoundMapKeys keys;
    keys.file = foldedForFinding(map.fileName);
    keys.title = foldedForFinding(map.title);
    keys.author = foldedForFinding(map.author);
    keys.gameType = foldedForFinding(map.gameType);
    keys.loads = foldedForFinding(map.loadProblem);
    keys.players = playerRangeOf(map.players);
    // Joined by newlines, so a word can match within one field but never across the end of one
    // field and the start of the next.
    keys.searched = keys.file + u'\n' + keys.title + u'\n' + keys.author;
    return keys;
}

namespace {

// Compares the two maps' values in the column: negative, zero or positive; nothing when
// either has none.
std::optional<int> compareIn(FindColumn column, const FoundMap &a, const FoundMapKeys &ka, const FoundMap &b, const FoundMapKeys &kb,
                             bool &aHas, bool &bHas)
{
    // With needsRead, an unread map counts as having no value; the file name counts for every map.
    const auto texts = [&](const QString &x, const QString &y, bool needsRead) -> std::optional<int> {
        aHas = (!needsRead || a.read) && !x.isEmpty();
        bHas = (!needsRead || b.read) && !y.isEmpty();
        if (!aHas || !bHas)
            return std::nullopt;
        return x.compare(y);
    };
    switch (column) {
    case FindColumn::Favourite:
        aHas = a.favourite;
        bHas = b.favourite;
        // Favourites all compare equal, so they go first and among themselves by file name.
        return aHas && bHas ? std::optional(0) : std::nullopt;
    case FindColumn::File:
        return texts(ka.file, kb.file, false);
    case FindColumn::Title:
        return texts(ka.title, kb.title, true);
    case FindColumn::Author:
        return texts(ka.author, kb.author, true);
    case FindColumn::GameType:
        return texts(ka.gameType, kb.gameType, true);
    case FindColumn::Loads:
        // A map that will load has the empty reason, the first of all.
        aHas = a.read;
        bHas = b.read;
        return aHas && bHas ? std::optional(ka.loads.compare(kb.loads)) : std::nullopt;
    case FindColumn::Players:
        aHas = ka.players.has_value();
        bHas = kb.players.has_value();
        if (!aHas || !bHas)
            return std::nullopt;
        // Ranges go by their least players first, then by their most.
        if (ka.players->least != kb.players->least)
            return ka.players->least < kb.players->least ? -1 : 1;
        return ka.players->most == kb.players->most ? 0 : ka.players->most < kb.players->most ? -1 : 1;
    case FindColumn::LastPlayed:
        aHas = a.lastPlayed.isValid();
        bHas = b.lastPlayed.isValid();
        if (!aHas || !bHas)
            return std::nullopt;
        return a.lastPlayed == b.lastPlayed ? 0 : a.lastPlayed < b.lastPlayed ? -1 : 1;
    }
    return std::nullopt;
}

} // namespace

void sortFoundMaps(QList<int> &indices, const QList<FoundMap> &maps, const QList<FoundMapKeys> &keys, FindColumn column,
                   Qt::SortOrder order)
{
    const bool ascending = order == Qt::AscendingOrder;
    // The sort is stable, and for maps that have values the comparator ends on the index, so each
    // pair of maps gets one fixed order.
    std::stable_sort(indices.begin(), indices.end(), [&](int x, int y) {
        bool xHas = false, yHas = false;
        const std::optional<int> compared = compareIn(column, maps[x], keys[x], maps[y], keys[y], xHas, yHas);
        // A map with a value goes before one without, whether the order is ascending or not.
        if (xHas != yHas)
            return xHas;
        if (compared && *compared != 0)
            return ascending ? *compared < 0 : *compared > 0;
        const int byFile = keys[x].file.compare(keys[y].file);
        return byFile != 0 ? byFile < 0 : x < y;
    });
}

int pickAtRandom(const QList<int> &shown, int pickedLast, QRandomGenerator &random)
{
    if (shown.isEmpty())
        return -1;
    if (shown.size() == 1)
        return shown.first();
    for (;;) {
        // Draws again while it draws the last pick: with two shown and one of them picked last,
        // the other is returned.
        const int picked = shown[int(random.bounded(quint32(shown.size())))];
        if (picked != pickedLast)
            return picked;
    }
}
