#pragma once

#include "platform/files/hostpath.h"

#include <QByteArray>
#include <optional>

// The SHA-256 of a file's bytes, in lower-case hexadecimal: what tells a file placed by an
// install from the same file changed since. Through OpenSSL, whose hashing uses the
// processor's own instructions: a pack of a gigabyte hashes in a fraction of a second.
// Nothing when the file cannot be read to its end.
std::optional<QByteArray> sha256Of(int fd);
std::optional<QByteArray> sha256OfFile(const HostPath &file);
