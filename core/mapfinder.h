#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QRandomGenerator;

// One map as "Find Map" shows it: its file name at once, what it tells of itself once read.
struct FoundMap
{
    QString fileName;
    QByteArray hostPath;
    bool read = false; // its information is in
    QString title;
    QString author;
    QString players;     // the map's own text: "4-8 Players", "6", "2 to 4"
    QString gameType;    // its default game type, by the name the game shows
    QString loadProblem; // empty when it will load
    bool favourite = false;
    QDateTime lastPlayed;
};

// The columns, in their order on screen; Ctrl+1 sorts by the first.
enum class FindColumn { Favourite, File, Title, Author, Players, GameType, Loads, LastPlayed };

struct FindColumnInfo
{
    FindColumn column;
    const char *title;  // the header's text
    const char *option; // its name for --sort
};

inline constexpr FindColumnInfo findColumns[] = {
    {FindColumn::Favourite, "\u2605", "favourite"},
    {FindColumn::File, "File", "file"},
    {FindColumn::Title, "Title", "title"},
    {FindColumn::Author, "Author", "author"},
    {FindColumn::Players, "Players", "players"},
    {FindColumn::GameType, "Game Type", "game-type"},
    {FindColumn::Loads, "Loads", "loads"},
    {FindColumn::LastPlayed, "Last Played", "last-played"},
};
inline constexpr int findColumnCount = int(std::size(findColumns));

std::optional<FindColumn> findColumnNamed(QStringView option);

// The players a map is made for, as a range: "4-8 Players" and "2 to 4" are ranges, "6" is
// 6 to 6, "Up to 6" is 1 to 6, "8+" is 8 and more.
struct PlayerRange
{
    int least = 0;
    int most = 0;
    friend bool operator==(const PlayerRange &, const PlayerRange &) = default;
};
std::optional<PlayerRange> playerRangeOf(QStringView text);

// The text as finding compares it: letter case and accents ignored ("Café" finds "cafe").
QString foldedForFinding(QStringView text);

// What the find field asks: every word must occur in the file name, title or author;
// "players:6" or "players:4-8" keeps maps whose player range meets it; "loads:yes",
// "loads:no" and "fav:yes", "fav:no" keep the maps that will load, or not, that are
// favourites, or not.
class MapFilter
{
public:
    static MapFilter parse(QStringView text);

    // `searched` is foldedForFinding() of the map's file name, title and author.
    bool matches(const FoundMap &map, QStringView searched) const;
    bool isEmpty() const;

private:
    QStringList m_words; // folded
    std::optional<PlayerRange> m_players;
    std::optional<bool> m_loads;
    std::optional<bool> m_favourite;
};

// What finding keeps of a map: its text to search, and its sort keys.
struct FoundMapKeys
{
    QString searched;
    QString file, title, author, gameType, loads;
    std::optional<PlayerRange> players;

    static FoundMapKeys of(const FoundMap &map);
};

// Sorts the maps' indices by the column, ascending or not; a map without a value in it (not
// read yet, no text, never played, not a favourite) goes last either way, and maps of one value
// go by file name.
void sortFoundMaps(QList<int> &indices, const QList<FoundMap> &maps, const QList<FoundMapKeys> &keys, FindColumn column,
                   Qt::SortOrder order);

// A map among those shown, never the one picked last while another is shown; -1 when none is.
int pickAtRandom(const QList<int> &shown, int pickedLast, QRandomGenerator &random);
