#include "platform/games/gamesettings.h"

#include <cstdlib>

// A settings file as anyone may have edited it, in one byte a character or in UTF-16: reading
// never fails, and the bots set in it read back as set, written twice or once alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const GameSettings settings = GameSettings::parse(text);
    settings.list("Core.System", "Paths");
    if (!GameSettings::whyUnreadable(text).isEmpty())
        return 0;
    const QByteArray once = GameSettings::withValue(text, "UnrealShare.DeathMatchGame", "InitialBots", "8");
    if (GameSettings::parse(once).value("UnrealShare.DeathMatchGame", "InitialBots") != "8")
        std::abort();
    if (GameSettings::withValue(once, "UnrealShare.DeathMatchGame", "InitialBots", "8") != once)
        std::abort();
    return 0;
}
