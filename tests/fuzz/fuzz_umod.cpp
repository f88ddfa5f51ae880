#include "mutation.h"
#include "umodwriter.h"
#include "platform/downloads/umodfile.h"

#include <cstdlib>

namespace {

QByteArray wholeInstaller()
{
    return umodOf({file("System\\Manifest.ini", "[Setup]\r\n"), file("Maps\\DM-Fuzz.unr", QByteArray(300, 'm')),
                   file("Textures\\Fuzz.utx", QByteArray(200, 't')), file("Help\\Fuzz\xE9.txt", "readme")});
}

// A list that is read names only files that lie whole before it, by names in UTF-8; a refused
// one names none.
void check(const QByteArray &bytes)
{
    const UmodDirectory directory = readUmodDirectory(bytes.size(), [&bytes](qint64 offset, qint64 length) {
        return offset >= 0 && offset <= bytes.size() ? bytes.mid(offset, length) : QByteArray();
    });
    if (!directory.failure.isEmpty()) {
        if (!directory.files.isEmpty())
            std::abort();
        return;
    }
    for (const UmodFile &file : directory.files) {
        if (file.offset < 0 || file.size < 0 || file.offset + file.size > bytes.size() - Umod::trailerSize)
            std::abort();
        if (file.name.isEmpty() || !QString::fromUtf8(file.name).toUtf8().startsWith(file.name))
            std::abort();
    }
}

} // namespace

// Any bytes read as an installer, and the same bytes as changes to a whole one, so that the
// fuzzer reaches its list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray whole = wholeInstaller();
    check(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    check(mutated(whole, data, size));
    return 0;
}
