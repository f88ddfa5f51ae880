#pragma once

#include <optional>

// What the command line asks for besides the window: help, the version, the game folders
// found, or the information of map files, each printed to the terminal without a display.
// Returns the program's exit status when the command line has been answered, or nothing when
// the window is to open.
std::optional<int> answerCommandLine(int argc, char *argv[]);
