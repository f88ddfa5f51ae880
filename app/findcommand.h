#pragma once

#include <QStringList>
#include <optional>

// Prints the maps of the installation the window opens on that the words match, as the find
// field of "Find Map" takes them, one a line: path, title, author, players, game type and
// whether it will load, separated by tabs; sorted by the column named, else by file name; one
// map at random with `random`. Returns 1 when none matches, 2 for an unknown column.
int findFromCommandLine(const QStringList &words, const std::optional<QString> &sortColumn, bool random);
