#pragma once

#include <QByteArray>
#include <QSet>
#include <QStringList>

// The baseline for the search benchmark: one read of each folder, the entry type as the read
// gives it, into the same folders the search enters (names without a dot, each folder once
// however many links lead to it), collecting "*.unr" files in lower case.
class Walker
{
public:
    QStringList walk(const QByteArray &root);

private:
    void walkFolder(const QByteArray &path, QStringList &found);

    QSet<QPair<quint64, quint64>> m_seen;
};
