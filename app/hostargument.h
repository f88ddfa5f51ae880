#pragma once

#include "platform/files/hostpath.h"

#include <QDir>
#include <QFile>

// A file the command line names, as an absolute host path: a relative one is taken from the
// folder the program was started in.
inline HostPath hostPathOfArgument(const QByteArray &file)
{
    return file.startsWith('/') ? HostPath(file) : HostPath(QFile::encodeName(QDir::currentPath())) / file;
}
