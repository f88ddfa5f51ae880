#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A match as the player sets it up before the game starts. The game type, the difficulty, the
// mutators and a listen server travel in the map's address; the bots are a setting of the
// game's, written to its settings file before the start.
struct MatchOptions
{
    QString gameClass;             // "Package.Class"; empty: the map's own game type
    std::optional<int> difficulty; // 0-3; the community patch's 4-6 too
    std::optional<int> bots;       // 0-31
    QStringList mutators;          // each "Package.Class"
    bool listen = false;

    bool operator==(const MatchOptions &) const = default;
};

namespace MatchLimits {
constexpr int hardestStock = 3;     // "Unreal"
constexpr int hardestPatched = 6;   // the community patch's "Ultra-Unreal"
constexpr int mostBots = 31;
} // namespace MatchLimits

// "Package.Class" of ASCII letters, digits and underscores: the only class names the program
// passes to the game. No character of a file's choosing can then reach the address.
inline bool isClassName(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1 || name.indexOf(u'.', dot + 1) >= 0)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'.';
        if (!allowed)
            return false;
    }
    return true;
}
