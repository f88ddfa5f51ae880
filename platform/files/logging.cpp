/*
 * Defines the files category; its debug messages stay off by default.
 */
#include "platform/files/logging.h"

Q_LOGGING_CATEGORY(filesLog, "tarnwick.files", QtInfoMsg)
