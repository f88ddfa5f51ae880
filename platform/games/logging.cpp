/*
 * Both categories show info messages and above; debug messages are off by default.
 */
#include "platform/games/logging.h"

Q_LOGGING_CATEGORY(gamesLog, "tarnwick.games", QtInfoMsg)
Q_LOGGING_CATEGORY(launchLog, "tarnwick.launch", QtInfoMsg)
