#pragma once

#include <QStringList>
#include <algorithm>

// Names as both list views show them: sorted ignoring letter case.
inline QStringList sortedIgnoringCase(QStringList names)
{
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}
