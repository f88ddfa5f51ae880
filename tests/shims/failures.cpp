// Preloaded into a test program to make the system refuse what a process limit refuses, chosen
// by TARNWICK_FAIL when the program starts:
//   fork-in-child  any fork but those of the first process fails (a launcher's second fork);
//   threads        no thread can be created but the first TARNWICK_THREADS_ALLOWED (0 when
//                  unset), as when a process limit is reached after start-up;
//   rename         every rename fails, as on a disk that fails between a write and its rename;
//                  with TARNWICK_RENAMES_ALLOWED set, only those after the first so many;
//                  with TARNWICK_RENAMES_FAILING set, only so many of those, as a disk's
//                  passing fault.
//   signal-at-rename
//                  the rename after the first TARNWICK_RENAMES_ALLOWED raises the signal
//                  TARNWICK_SIGNAL (9 when unset) first, as a kill or a stop asked for at that
//                  moment.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <csignal>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

namespace {

using ForkFunction = pid_t (*)();
using RenameFunction = int (*)(const char *, const char *);
using RenameAtFunction = int (*)(int, const char *, int, const char *, unsigned int);
using ThreadFunction = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

pid_t firstProcess = 0;
bool failForksInChildren = false;
bool failThreads = false;
bool failRenames = false;
bool signalAtRename = false;
int threadsAllowed = 0;
int renamesAllowed = 0;
bool failingLimited = false;
int renamesFailing = 0;
ForkFunction realFork = nullptr;
RenameFunction realRename = nullptr;
RenameAtFunction realRenameAt2 = nullptr;
ThreadFunction realThreadCreate = nullptr;

// Everything is looked up before any fork: a child of a threaded process must not take the
// dynamic linker's locks.
__attribute__((constructor)) void chooseFailures()
{
    firstProcess = ::getpid();
    const char *chosen = std::getenv("TARNWICK_FAIL");
    failForksInChildren = chosen && std::strcmp(chosen, "fork-in-child") == 0;
    failThreads = chosen && std::strcmp(chosen, "threads") == 0;
    failRenames = chosen && std::strcmp(chosen, "rename") == 0;
    signalAtRename = chosen && std::strcmp(chosen, "signal-at-rename") == 0;
    if (const char *allowed = std::getenv("TARNWICK_THREADS_ALLOWED"))
        threadsAllowed = std::atoi(allowed);
    if (const char *allowed = std::getenv("TARNWICK_RENAMES_ALLOWED"))
        renamesAllowed = std::atoi(allowed);
    if (const char *failing = std::getenv("TARNWICK_RENAMES_FAILING")) {
        failingLimited = true;
        renamesFailing = std::atoi(failing);
    }
    realFork = reinterpret_cast<ForkFunction>(::dlsym(RTLD_NEXT, "fork"));
    realRename = reinterpret_cast<RenameFunction>(::dlsym(RTLD_NEXT, "rename"));
    realRenameAt2 = reinterpret_cast<RenameAtFunction>(::dlsym(RTLD_NEXT, "renameat2"));
    realThreadCreate = reinterpret_cast<ThreadFunction>(::dlsym(RTLD_NEXT, "pthread_create"));
}

} // namespace

extern "C" pid_t fork()
{
    if (failForksInChildren && ::getpid() != firstProcess) {
        errno = EAGAIN;
        return -1;
    }
    return realFork();
}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*run)(void *), void *argument)
{
    if (failThreads && __atomic_fetch_sub(&threadsAllowed, 1, __ATOMIC_SEQ_CST) <= 0)
        return EAGAIN;
    return realThreadCreate(thread, attributes, run, argument);
}

namespace {

bool renameFails()
{
    // The signal is read when it is raised: a test's child may choose its own.
    if (signalAtRename && __atomic_fetch_sub(&renamesAllowed, 1, __ATOMIC_SEQ_CST) == 0)
        ::raise(std::atoi(std::getenv("TARNWICK_SIGNAL") ? std::getenv("TARNWICK_SIGNAL") : "9"));
    if (!failRenames || __atomic_fetch_sub(&renamesAllowed, 1, __ATOMIC_SEQ_CST) > 0)
        return false;
    if (failingLimited && __atomic_fetch_sub(&renamesFailing, 1, __ATOMIC_SEQ_CST) <= 0)
        return false;
    errno = EIO;
    return true;
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    return renameFails() ? -1 : realRename(from, to);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    return renameFails() ? -1 : realRenameAt2(fromFolder, from, toFolder, to, flags);
}
