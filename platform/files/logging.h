#pragma once

#include <QLoggingCategory>

// What the file system passes over on purpose: an entry that is neither a file nor a folder
// (a pipe, a device, a dangling link), a folder a view cannot list. Silent unless asked for:
// QT_LOGGING_RULES="tarnwick.files.debug=true".
Q_DECLARE_LOGGING_CATEGORY(filesLog)
