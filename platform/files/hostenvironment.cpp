/*
 * Keeps the environment as raw NAME=VALUE byte entries and finds a name by a linear scan. The
 * host's order is kept, and insert replaces an entry in place.
 */
#include "platform/files/hostenvironment.h"

#include <unistd.h>

HostEnvironment HostEnvironment::ofProcess()
{
    HostEnvironment environment;
    for (char **entry = environ; entry && *entry; ++entry)
        environment.m_entries.append(QByteArray(*entry));
    return environment;
}

qsizetype HostEnvironment::indexOf(QByteArrayView name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QByteArray &entry = m_entries[i];
        // Testing for '=' just past the name's length means a name never matches a longer one that
        // starts the same way: "HOME" passes over "HOMEDIR=/x" because entry[4] is 'D'.
        if (entry.size() > name.size() && entry[name.size()] == '=' && entry.startsWith(name))
            return i;
    }
    return -1;
}

QByteArray HostEnvironment::value(QByteArrayView name) const
{
    const qsizetype at = indexOf(name);
    return at < 0 ? QByteArray() : m_entries[at].mid(name.size() + 1);
}

bool HostEnvironment::contains(QByteArrayView name) const
{
    return indexOf(name) >= 0;
}

void HostEnvironment::insert(QByteArrayView name, QByteArrayView value)
{
    QByteArray entry = name.toByteArray() + '=' + value.toByteArray();
    const qsizetype at = indexOf(name);
    if (at < 0)
        m_entries.append(std::move(entry));
    else
        m_entries[at] = std::move(entry);
}

void HostEnvironment::remove(QByteArrayView name)
{
    const qsizetype at = indexOf(name);
    if (at >= 0)
        m_entries.removeAt(at);
}
