#include "wildcard.h"

namespace {

bool sameLetter(QChar a, QChar b)
{
    if (a == b)
        return true;
    const char16_t x = a.unicode() | 0x20;
    const char16_t y = b.unicode() | 0x20;
    if (a.unicode() < 128 && b.unicode() < 128) // ASCII needs no table
        return x == y && x >= u'a' && x <= u'z';
    return a.toCaseFolded() == b.toCaseFolded();
}

// Greedy matching that backtracks only to the last "*": linear for the usual patterns and
// never worse than the product of the two lengths.
bool globMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool wildcardMatch(QStringView pattern, QStringView name)
{
    if (pattern.endsWith(u'.')) {
        if (name.contains(u'.'))
            return false;
        pattern.chop(1);
    }
    return globMatch(pattern, name);
}

bool hasWildcards(QStringView text)
{
    return text.contains(u'*') || text.contains(u'?');
}
