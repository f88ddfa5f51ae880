#pragma once

#include <QLoggingCategory>

// What the map search passes over on purpose: a drive or folder that cannot be read. Silent
// unless asked for: QT_LOGGING_RULES="tarnwick.search.debug=true".
Q_DECLARE_LOGGING_CATEGORY(searchLog)
