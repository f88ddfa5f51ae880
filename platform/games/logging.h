#pragma once

#include <QLoggingCategory>

// What the finder passes over on purpose (a launcher's file it cannot read or understand, the
// time it has spent), and each way the launcher tries to start a program. Silent unless asked
// for: QT_LOGGING_RULES="tarnwick.games.debug=true;tarnwick.launch.debug=true".
Q_DECLARE_LOGGING_CATEGORY(gamesLog)
Q_DECLARE_LOGGING_CATEGORY(launchLog)
