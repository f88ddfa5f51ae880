#pragma once

#include <QStringView>
#include <vector>

// The wildcard rules written out plainly and slowly, to check the program's fast matcher
// against: "*" is any run, "?" any one character, letters compare case-folded, and a pattern
// ending in "." matches only names without a dot.
inline bool referenceWildcardMatch(QStringView pattern, QStringView name)
{
    if (pattern.endsWith(u'.')) {
        if (name.contains(u'.'))
            return false;
        pattern.chop(1);
    }
    const size_t p = size_t(pattern.size());
    const size_t n = size_t(name.size());
    // matches[i][j]: the pattern from i on matches the name from j on.
    std::vector<std::vector<char>> matches(p + 1, std::vector<char>(n + 1, 0));
    matches[p][n] = 1;
    for (size_t i = p; i-- > 0;) {
        for (size_t j = n + 1; j-- > 0;) {
            const QChar c = pattern[qsizetype(i)];
            if (c == u'*')
                matches[i][j] = matches[i + 1][j] || (j < n && matches[i][j + 1]);
            else
                matches[i][j] = j < n && (c == u'?' || c.toCaseFolded() == name[qsizetype(j)].toCaseFolded())
                    && matches[i + 1][j + 1];
        }
    }
    return matches[0][0];
}
