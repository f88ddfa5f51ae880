/*
 * At QtInfoMsg the category drops debug messages until the logging rules enable them.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(searchLog, "tarnwick.search", QtInfoMsg)
