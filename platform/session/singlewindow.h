#pragma once

#include "platform/files/descriptor.h"
#include "platform/files/hostpath.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <optional>

class HostEnvironment;
class QLocalServer;
class QLocalSocket;

// One window per user and display. The running window holds a lock in the user's runtime folder
// ($XDG_RUNTIME_DIR, which must be the user's alone: a folder of mode 0700 the user owns) and
// listens on a local socket beside it that only the user can reach; a program started while it
// runs hands its files over through that socket and ends. Where there is no such folder, every
// start is a window of its own.
class SingleWindow : public QObject
{
    Q_OBJECT
public:
    // The socket for this user and display; nothing, with why, where the runtime folder is
    // unset or not the user's alone.
    static std::optional<HostPath> socketFor(const HostEnvironment &environment, QString *why = nullptr);

    explicit SingleWindow(HostPath socket, QObject *parent = nullptr);
    ~SingleWindow() override;

    // Whether this process is now the one window: it took the lock and listens. False while
    // another holds it.
    bool claim();
    // Hands the files (none: only to be shown) to the window that runs, waiting for it as long
    // as `patience` at most; whether it took them.
    static bool handOver(const HostPath &socket, const QList<HostPath> &files, std::chrono::milliseconds patience);

signals:
    // Another start's files, all absolute paths; none when it only asked for the window.
    void filesHandedOver(const QList<HostPath> &files);

private:
    void answer(QLocalSocket *peer);

    HostPath m_socket;
    Descriptor m_lock;
    QLocalServer *m_server = nullptr;
};
