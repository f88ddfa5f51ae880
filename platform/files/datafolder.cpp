/*
 * Finds Tarnwick's per-user data folder from the environment, and creates a folder chain from the
 * top down, each new folder with mode 0700.
 */
#include "platform/files/datafolder.h"

#include "platform/files/hostenvironment.h"

#include <cerrno>
#include <sys/stat.h>

HostPath tarnwickDataFolder()
{
    const HostEnvironment environment = HostEnvironment::ofProcess();
    const QByteArray dataHome = environment.value("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored: "data" falls back to $HOME/.local/share.
    const HostPath data = dataHome.startsWith('/') ? HostPath(dataHome) : HostPath(environment.value("HOME")) / ".local/share";
    return data / "Tarnwick";
}

bool madeWithParents(const HostPath &folder)
{
    if (folder.isFolder())
        return true;
    // The recursion ends at the root, whose parent is itself.
    if (folder.parent() == folder || !madeWithParents(folder.parent()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}
