/*
 * Only the first of nested guards installs a handler that records SIGTERM or SIGINT and ignores
 * SIGXFSZ, saving the earlier actions. Only the last one to end restores them and raises any
 * recorded signal again. A depth counter lets the nested guards share the saved state.
 */
#include "platform/files/stopsignals.h"

#include <csignal>
#include <iterator>

namespace {

constexpr int stopping[] = {SIGTERM, SIGINT};

volatile std::sig_atomic_t notedSignal = 0; // the signal noted, or 0
int depth = 0;
struct sigaction previous[sizeof stopping / sizeof *stopping];
struct sigaction previousFileSize;

extern "C" void note(int signal)
{
    notedSignal = signal;
}

} // namespace

StopSignals::StopSignals()
{
    if (depth++ > 0)
        return;
    notedSignal = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(stopping); ++i)
        ::sigaction(stopping[i], &action, &previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previousFileSize);
}

StopSignals::~StopSignals()
{
    if (--depth > 0)
        return;
    for (size_t i = 0; i < std::size(stopping); ++i)
        ::sigaction(stopping[i], &previous[i], nullptr);
    ::sigaction(SIGXFSZ, &previousFileSize, nullptr);
    if (const int signal = notedSignal) {
        notedSignal = 0;
        // Raised only after the earlier actions are back, so the signal now has its earlier
        // effect.
        std::raise(signal);
    }
}

bool StopSignals::noted()
{
    return notedSignal != 0;
}
