#pragma once

#include <QStringView>

// Windows file-name wildcards: "*" is any run of characters, "?" any one character, letters
// compare ignoring case. A pattern ending in "." matches only names without a dot, so "*."
// selects the names that have no extension.
bool wildcardMatch(QStringView pattern, QStringView name);

// True for text that contains "*" or "?".
bool hasWildcards(QStringView text);
