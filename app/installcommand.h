#pragma once

#include <QByteArray>
#include <QList>

// Installs the downloads into the installation the window would open on, without a window:
// prints a line per file, "installed RELATIVE/PATH" or "skipped NAME: REASON". Returns the exit
// status: 0 when every file of the game's was installed, 1 otherwise.
int installFromCommandLine(const QList<QByteArray> &files);
