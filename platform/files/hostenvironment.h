#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The environment as the host keeps it: NAME=VALUE entries of bytes, which need not be text
// in any encoding. A home or a prefix whose name holds a Latin-1 byte is read, and handed on
// to a started program, as exactly those bytes.
class HostEnvironment
{
public:
    HostEnvironment() = default;
    // The process's own environment, as it stands now.
    static HostEnvironment ofProcess();

    // The variable's value; empty when it is unset.
    QByteArray value(QByteArrayView name) const;
    bool contains(QByteArrayView name) const;
    // Sets the variable, in the place it had or at the end.
    void insert(QByteArrayView name, QByteArrayView value);
    void remove(QByteArrayView name);
    // NAME=VALUE, in the order the host gave them.
    const QList<QByteArray> &entries() const { return m_entries; }

private:
    qsizetype indexOf(QByteArrayView name) const;

    QList<QByteArray> m_entries;
};
