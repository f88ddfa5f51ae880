#include "referencewildcard.h"
#include "platform/files/wildcard.h"

#include <QString>
#include <cstdlib>

namespace {

bool hasWildcards(const QString &text)
{
    return text.contains(u'*') || text.contains(u'?');
}

} // namespace

// Pattern and name are the two halves of the input, read as UTF-8 (invalid bytes included).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    const size_t half = size / 2;
    const QString pattern = QString::fromUtf8(text, qsizetype(half));
    const QString name = QString::fromUtf8(text + half, qsizetype(size - half));

    // The fast paths answer as the plain rules do.
    if (wildcardMatch(pattern, name) != referenceWildcardMatch(pattern, name))
        std::abort();
    if (!wildcardMatch(QStringLiteral("*"), name))
        std::abort();
    // A name without wildcards or a final dot matches itself, in any letter case.
    if (!hasWildcards(name) && !name.endsWith(u'.') && !wildcardMatch(name.toUpper(), name)
        && name.toUpper().size() == name.size() && name.toUpper().toCaseFolded() == name.toCaseFolded())
        std::abort();
    return 0;
}
