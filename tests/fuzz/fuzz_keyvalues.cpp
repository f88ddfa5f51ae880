#include "platform/games/keyvalues.h"

#include <cstdlib>

namespace {

// Writes a parsed tree back in the plainest form of the format.
QByteArray written(const KeyValues &block)
{
    QByteArray out;
    const auto quoted = [](const QString &text) -> QByteArray {
        QByteArray escaped = text.toUtf8();
        escaped.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n").replace('\t', "\\t");
        return '"' + escaped + '"';
    };
    for (const KeyValues &entry : block.children) {
        out += quoted(entry.key);
        if (entry.children.empty() && !entry.value.isNull())
            out += ' ' + quoted(entry.value) + '\n';
        else
            out += " {\n" + written(entry) + "}\n";
    }
    return out;
}

bool same(const KeyValues &a, const KeyValues &b)
{
    if (a.key != b.key || a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (!same(a.children[i], b.children[i]))
            return false;
    }
    return a.children.empty() ? a.value == b.value || (a.value.isEmpty() && b.value.isEmpty()) : true;
}

} // namespace

// Steam's files as anyone may have edited them: the reader never fails on any text, and what
// it reads, written again plainly, reads the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto parsed = parseKeyValues(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!parsed)
        return 0;
    const auto again = parseKeyValues(written(*parsed));
    if (!again || !same(*parsed, *again))
        std::abort();
    return 0;
}
