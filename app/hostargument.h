#pragma once

#include "platform/files/hostpath.h"

// A file the command line names, as an absolute host path: a relative one is taken from the
// folder the program was started in, by its bytes, whatever its name's encoding.
inline HostPath hostPathOfArgument(const QByteArray &file)
{
    return file.startsWith('/') ? HostPath(file) : HostPath::currentFolder() / file;
}
