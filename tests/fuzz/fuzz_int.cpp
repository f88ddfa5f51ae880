#include "platform/games/gamecatalog.h"
#include "platform/matchoptions.h"

#include <cstdlib>

namespace {

bool shownWell(const QString &text)
{
    return text.size() <= 256 && std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

// A mod's text file as anyone may have written it: every class offered is a plain
// "Package.Class", and every name and help is one line of at most 256 characters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GameCatalog catalog;
    catalog.addTextFile(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), u"Fuzz");
    for (const QList<GameClass> &classes : {catalog.gameTypes(), catalog.mutators()}) {
        for (const GameClass &offered : classes) {
            // A shown name told apart by its class may run past 256 by the class in brackets.
            if (!isClassName(offered.name) || !shownWell(offered.shown.left(256)) || !shownWell(offered.help))
                std::abort();
            catalog.botsOf(offered.name);
        }
    }
    return 0;
}
