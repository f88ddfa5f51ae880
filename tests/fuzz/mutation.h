#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as changes to a whole, valid input, so that it reaches past the first
// checks of a format: three bytes a change (where, as two bytes, and the new byte), and a
// leftover byte cuts the input short.
inline QByteArray mutated(const QByteArray &whole, const uint8_t *data, size_t size)
{
    QByteArray changed = whole;
    for (size_t i = 0; i + 2 < size; i += 3)
        changed[(data[i] | data[i + 1] << 8) % whole.size()] = char(data[i + 2]);
    if (size % 3 == 1)
        changed.truncate(data[size - 1] * whole.size() / 256);
    return changed;
}
