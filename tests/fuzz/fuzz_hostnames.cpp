#include "platform/files/hostnames.h"

#include <cstdlib>

// Any host name turns into a text without a character Windows forbids, and back into exactly
// its own bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.contains('\0'))
        return 0; // no host name holds one
    const QString text = HostNames::toText(bytes);
    for (const QChar c : text) {
        if (HostNames::isForbiddenInNames(c.unicode()))
            std::abort();
    }
    if (HostNames::toBytes(text) != bytes)
        std::abort();
    return 0;
}
