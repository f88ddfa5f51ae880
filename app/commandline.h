#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// What the command line asks for besides the window: help, the version, the game folders
// found, the information of map files, a match or an install, each answered on the terminal
// without a display. Returns the program's exit status when the command line has been answered, or nothing when
// the window is to open.
std::optional<int> answerCommandLine(int argc, char *argv[]);

// The files the command line names. Given alone, they are downloads for the window to install.
QList<QByteArray> filesOfCommandLine(int argc, char *argv[]);
