/*
 * Defines the downloads log category, enabled by default from info messages up.
 */
#include "platform/downloads/logging.h"

Q_LOGGING_CATEGORY(downloadsLog, "tarnwick.downloads", QtInfoMsg)
