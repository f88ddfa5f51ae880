#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>

#include <optional>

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
    // A host's name by its bytes (see HostNames) and whether it holds a dot, without the
    // cost of its text: decided wherever the bytes that count tell what the text would;
    // nothing where only the text can tell (a letter beyond ASCII may fold onto an ASCII one).
    std::optional<bool> matchesHostName(QByteArrayView bytes, bool hasDot) const
    {
        if (m_noExtension && hasDot)
            return false; // a dot is a dot in bytes and in text alike
        if (m_matchesAll)
            return true;
        return matchesHostNameBytes(bytes);
    }

private:
    std::optional<bool> matchesHostNameBytes(QByteArrayView bytes) const;
    std::optional<bool> prefixAndSuffixMatchBytes(QByteArrayView bytes) const;

    QStringView m_pattern;
    bool m_asciiPattern = true;
    bool m_noExtension = false;
    bool m_matchesAll = false; // "*"
    qsizetype m_onlyStar = -1; // the position of the one "*" in a pattern with no other wildcard
    // The prefix and suffix around that "*" in lower case, when they are short and plain ASCII.
    qsizetype m_loweredLength = -1;
    char m_lowered[32] = {};
};
