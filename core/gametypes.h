#pragma once

#include <QString>
#include <array>

// The game types that narrow the file view, one row per option button.
struct GameType
{
    const char *option;  // the option button's name; its text is in the control table
    const char *pattern; // the file view's pattern
    const char *suffix;  // follows the count in the count text
};

// The count line: the number of maps listed and what they are.
inline QString countText(int listed, const QString &suffix)
{
    return QString::number(listed) + suffix;
}

inline constexpr std::array<GameType, 4> gameTypes{{
    {"Option1", "dm*.unr", " Death Match levels here."},
    {"Option2", "dk*.unr", " Dark Match levels here."},
    {"Option3", "real*.unr", " Real CTF levels here."},
    {"Option5", "*.unr", " levels in this map folder total."},
}};
