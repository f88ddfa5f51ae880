#pragma once

#include <QString>
#include <QStringView>

// A name with its letter case folded, as the game compares class, package and section names:
// the key under which the program keeps such names. Nearly every name is ASCII, and is folded
// without Unicode's tables.
inline QString caseFolded(QStringView name)
{
    QString folded(name.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toString().toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u | 0x20) : u);
    }
    return folded;
}
