#pragma once

#include <QLoggingCategory>

// What an install takes back of one cut short before it: shown at the info level, which Qt
// prints unless told otherwise (QT_LOGGING_RULES="tarnwick.downloads.info=false").
Q_DECLARE_LOGGING_CATEGORY(downloadsLog)
