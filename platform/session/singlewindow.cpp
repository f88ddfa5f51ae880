#include "platform/session/singlewindow.h"

#include "platform/files/hostenvironment.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a start says: this line, each file's path in Base64 on a line of its own (a path may
// hold any byte but NUL and newline is one of them), and an empty line.
const QByteArray greeting = "tarnwick files 1\n";
const QByteArray taken = "ok\n";
// Far beyond a file manager's selection; a peer that sends more is not heard.
constexpr qint64 largestMessage = 4 * 1024 * 1024;

QString fileName(const QByteArray &path)
{
    return QString::fromLocal8Bit(path);
}

// Whether the peer runs as this user: the folder's mode keeps others out, and this says so
// again for the one who connects.
bool peerIsThisUser(const QLocalSocket &peer)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::getuid();
}

// The files of a whole message; nothing while it is not whole, or for one that is not ours.
std::optional<QList<HostPath>> filesOf(const QByteArray &message, bool &damaged)
{
    damaged = !message.startsWith(greeting.first(qMin(greeting.size(), message.size())));
    if (damaged || !message.endsWith("\n\n") || message.size() < greeting.size() + 1)
        return std::nullopt;
    QList<HostPath> files;
    const QList<QByteArray> lines = message.sliced(greeting.size()).chopped(2).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QByteArray path = QByteArray::fromBase64(line);
        if (!path.startsWith('/') || path.contains('\0')) {
            damaged = true;
            return std::nullopt;
        }
        files.append(HostPath(path));
    }
    return files;
}

} // namespace

std::optional<HostPath> SingleWindow::socketFor(const HostEnvironment &environment, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QByteArray runtime = environment.value("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return refuse(QStringLiteral("XDG_RUNTIME_DIR is not set"));
    struct stat status {};
    if (::lstat(runtime.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()
        || (status.st_mode & 077) != 0)
        return refuse(QStringLiteral("%1 is not a folder of this user's alone").arg(fileName(runtime)));
    QByteArray display = environment.value("DISPLAY");
    if (display.isEmpty())
        display = environment.value("WAYLAND_DISPLAY");
    return HostPath(runtime) / QByteArray("tarnwick-" + display.toHex() + ".socket");
}

SingleWindow::SingleWindow(HostPath socket, QObject *parent)
    : QObject(parent)
    , m_socket(std::move(socket))
{
}

SingleWindow::~SingleWindow()
{
    if (m_server)
        m_server->close();
}

bool SingleWindow::claim()
{
    const HostPath lockFile(m_socket.bytes() + ".lock");
    Descriptor lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    m_lock = std::move(lock);
    // A socket left by a window that ended without closing it answers no one.
    const QString name = fileName(m_socket.bytes());
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qWarning("tarnwick: no other start can reach this window: %s", qUtf8Printable(m_server->errorString()));
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection())
            answer(peer);
    });
    return true;
}

void SingleWindow::answer(QLocalSocket *peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (!peerIsThisUser(*peer)) {
        peer->abort();
        return;
    }
    auto *message = new QByteArray;
    connect(peer, &QObject::destroyed, peer, [message] { delete message; });
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, message] {
        message->append(peer->readAll());
        bool damaged = false;
        const std::optional<QList<HostPath>> files = filesOf(*message, damaged);
        if (damaged || message->size() > largestMessage) {
            peer->abort();
            return;
        }
        if (!files)
            return;
        peer->write(taken);
        peer->flush();
        peer->disconnectFromServer();
        emit filesHandedOver(*files);
    });
}

bool SingleWindow::handOver(const HostPath &socket, const QList<HostPath> &files, std::chrono::milliseconds patience)
{
    const QDeadlineTimer deadline(patience);
    QLocalSocket peer;
    // The running window may be starting still: it holds the lock a moment before it listens.
    for (;;) {
        peer.connectToServer(fileName(socket.bytes()));
        if (peer.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    QByteArray message = greeting;
    for (const HostPath &file : files)
        message += file.bytes().toBase64() + '\n';
    message += '\n';
    peer.write(message);
    if (!peer.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1))))
        return false;
    QByteArray reply;
    while (reply.size() < taken.size() && peer.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
        reply += peer.readAll();
    return reply.startsWith(taken);
}
