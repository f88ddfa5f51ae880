#include "platform/files/wildcard.h"

#include "platform/files/hostnames.h"

#include <algorithm>

namespace {

bool containsChar(QStringView text, char16_t c)
{
    return std::find(text.utf16(), text.utf16() + text.size(), c) != text.utf16() + text.size();
}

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

// Names come as text, or as plain ASCII bytes that stand for themselves.
// Greedy matching that backtracks only to the last "*": linear for the usual patterns and
// never worse than the product of the two lengths.
template <typename Name>
bool globMatch(QStringView pattern, Name name)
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

bool sameText(QStringView a, QStringView b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameLetter(a[i], b[i]))
            return false;
    }
    return true;
}

// The common shape, a prefix and a suffix around one "*" ("*.unr", "dm*.unr"), needs no
// search at all: the search matches every name of every folder against such patterns.
bool prefixStarSuffixMatch(QStringView pattern, qsizetype star, QStringView name)
{
    const QStringView prefix = pattern.left(star);
    const QStringView suffix = pattern.mid(star + 1);
    return name.size() >= prefix.size() + suffix.size() && sameText(prefix, name.left(prefix.size()))
        && sameText(suffix, name.right(suffix.size()));
}

} // namespace

WildcardPattern::WildcardPattern(QStringView pattern)
    : m_pattern(pattern)
{
    m_asciiPattern = std::all_of(pattern.begin(), pattern.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!m_pattern.isEmpty() && m_pattern.back() == u'.') {
        m_noExtension = true;
        m_pattern.chop(1);
    }
    const char16_t *begin = m_pattern.utf16();
    const char16_t *end = begin + m_pattern.size();
    const char16_t *star = std::find(begin, end, u'*');
    if (star != end && !containsChar(m_pattern, u'?') && std::find(star + 1, end, u'*') == end)
        m_onlyStar = star - begin;
    m_matchesAll = m_onlyStar == 0 && m_pattern.size() == 1;
    const qsizetype fixedLength = m_pattern.size() - 1;
    const auto plain = [](QChar c) { return c.unicode() < 0x80 && HostNames::isPlainAscii(uchar(c.unicode())); };
    if (m_onlyStar >= 0 && fixedLength <= qsizetype(sizeof m_lowered)
        && std::all_of(begin, end, [&](char16_t c) { return c == u'*' || plain(QChar(c)); })) {
        m_loweredLength = 0;
        for (const char16_t *c = begin; c != end; ++c) {
            if (*c != u'*')
                m_lowered[m_loweredLength++] = char(*c >= u'A' && *c <= u'Z' ? *c | 0x20 : *c);
        }
    }
}

bool WildcardPattern::matches(QStringView name) const
{
    if (m_noExtension && containsChar(name, u'.'))
        return false;
    if (m_onlyStar >= 0)
        return m_matchesAll || prefixStarSuffixMatch(m_pattern, m_onlyStar, name);
    return globMatch(m_pattern, name);
}

std::optional<bool> WildcardPattern::matchesHostNameBytes(QByteArrayView bytes) const
{
    if (m_loweredLength >= 0)
        return prefixAndSuffixMatchBytes(bytes);
    if (!m_asciiPattern)
        return std::nullopt;
    const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return HostNames::isPlainAscii(uchar(c)); });
    if (!plain)
        return std::nullopt;
    return globMatch(m_pattern, QLatin1StringView(bytes.data(), bytes.size()));
}

// Only the bytes under the prefix and the suffix count, each while all bytes between it and
// its end of the name are characters of their own: then it sits where the text has its
// character. A plain byte is its own character; an ASCII byte that names cannot hold stands
// for a private-use character, which no plain pattern character matches; a byte beyond
// ASCII is part of a character only the text tells.
std::optional<bool> WildcardPattern::prefixAndSuffixMatchBytes(QByteArrayView bytes) const
{
    // A text is never longer than its bytes: too few bytes, too few characters.
    if (bytes.size() < m_loweredLength)
        return false;
    const auto lowered = [](uchar byte) { return char(byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte); };
    const qsizetype prefix = m_onlyStar;
    for (qsizetype i = 0; i < prefix; ++i) {
        const uchar byte = uchar(bytes[i]);
        if (byte >= 0x80)
            return std::nullopt;
        if (lowered(byte) != m_lowered[i])
            return false;
    }
    const qsizetype suffix = m_loweredLength - prefix;
    for (qsizetype i = 1; i <= suffix; ++i) {
        const uchar byte = uchar(bytes[bytes.size() - i]);
        if (byte >= 0x80)
            return std::nullopt;
        if (lowered(byte) != m_lowered[m_loweredLength - i])
            return false;
    }
    return true;
}

bool wildcardMatch(QStringView pattern, QStringView name)
{
    return WildcardPattern(pattern).matches(name);
}
