#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Valve's key-value text, as Steam writes libraryfolders.vdf: quoted keys, each followed by a
// quoted value or by a block of further keys in braces. Keys may repeat; their order is kept.
struct KeyValues
{
    QString key;
    QString value;
    std::vector<KeyValues> children;

    // The first child of that key, compared ignoring case as Steam does; null when there is none.
    const KeyValues *child(QStringView name) const;
};

// The whole text as one block of keys; nothing when the text is not well formed.
std::optional<KeyValues> parseKeyValues(const QByteArray &text);
