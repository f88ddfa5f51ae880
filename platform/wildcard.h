#pragma once

#include <QLatin1StringView>
#include <QStringView>

// Windows file-name wildcards: "*" is any run of characters, "?" any one character, letters
// compare ignoring case. A pattern ending in "." matches only names without a dot, so "*."
// selects the names that have no extension.
bool wildcardMatch(QStringView pattern, QStringView name);

// The same rules for one pattern matched against many names: the pattern is read once.
class WildcardPattern
{
public:
    explicit WildcardPattern(QStringView pattern);
    bool matches(QStringView name) const;
    // A name of plain ASCII bytes, which needs no text of its own, and whether it holds a dot.
    bool matches(QLatin1StringView plainAsciiName, bool hasDot) const;

private:
    template <typename Name>
    bool matchesName(Name name, bool hasDot) const;

    QStringView m_pattern;
    bool m_noExtension = false;
    qsizetype m_onlyStar = -1; // the position of the one "*" in a pattern with no other wildcard
};
