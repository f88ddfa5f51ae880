#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Installs the downloads into the installation the window would open on, without a window:
// prints a line per file, "installed RELATIVE/PATH" or "skipped NAME: REASON". Returns the exit
// status: 0 when every file of the game's was installed, 1 otherwise.
int installFromCommandLine(const QList<QByteArray> &files);

// Lists the downloads recorded for that installation, one a line: name, time of the install and
// the number of files it placed, tab-separated.
int listInstalledDownloads();
// Removes the recorded download of that name from that installation, as the record allows:
// prints a line per file; 1, with the reason on standard error, when nothing was removed.
int uninstallFromCommandLine(const QString &name);
