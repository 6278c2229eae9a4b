#include "app/control/ControlServer.h"

#include "cli/CommandHost.h"
#include "cli/CommandLine.h"
#include "cli/ControlProtocol.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <utility>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::app {

namespace {

// Writes one answer to a client as fast as the client reads it, on the event loop: never waits.
// Holds its own descriptor of the connection, so that Qt's socket, which drops unwritten data
// once it sees the client's half-close, is out of the way.
class ReplyWriter final : public QObject {
public:
    ReplyWriter(int fd, std::string bytes, QObject* parent)
        : QObject(parent)
        , fd(fd)
        , bytes(std::move(bytes))
        , writable(new QSocketNotifier(fd, QSocketNotifier::Write, this))
        , stall(new QTimer(this))
    {
        writable->setEnabled(false);
        connect(writable, &QSocketNotifier::activated, this, &ReplyWriter::pump);
        stall->setSingleShot(true);
        stall->setInterval(ControlServer::stallTimeoutMs);
        connect(stall, &QTimer::timeout, this, &ReplyWriter::finish); // the client stopped reading
        stall->start();
    }
    ~ReplyWriter() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    void pump()
    {
        while (written < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                stall->start();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable->setEnabled(true);
                return;
            }
            break; // the client went away
        }
        finish();
    }

private:
    void finish()
    {
        writable->setEnabled(false);
        stall->stop();
        ::close(fd);
        fd = -1;
        deleteLater();
    }

    int fd;
    std::string bytes;
    std::size_t written = 0;
    QSocketNotifier* writable;
    QTimer* stall;
};

// The client's end of a connection whose answer is not written yet; closed if it never is (the
// server went away while the command was under way).
class PendingReply {
public:
    explicit PendingReply(int fd)
        : fd(fd)
    {
    }
    ~PendingReply()
    {
        if (fd >= 0)
            ::close(fd);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

} // namespace

ControlServer::ControlServer(cli::CommandHost& host, std::function<std::string()> statusLine, QObject* parent)
    : QObject(parent)
    , host(host)
    , statusLine(std::move(statusLine))
    , server(new QLocalServer(this))
{
    connect(server, &QLocalServer::newConnection, this, &ControlServer::acceptPending);
}

ControlServer::~ControlServer()
{
    server->close();
}

bool ControlServer::listen(const std::filesystem::path& socket)
{
    path = QString::fromStdString(socket.string());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the instance lock gets here: a socket file standing there belongs to an
    // instance that is gone.
    QLocalServer::removeServer(path);
    return server->listen(path);
}

void ControlServer::acceptPending()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        if (!cli::ControlProtocol::peerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending.remove(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(requestTimeoutMs, socket, [this, socket] {
            pending.remove(socket);
            socket->abort();
            socket->deleteLater();
        });
        readRequest(socket);
    }
}

void ControlServer::readRequest(QLocalSocket* socket)
{
    const auto entry = pending.find(socket);
    if (entry == pending.end())
        return;
    entry->append(socket->readAll());
    const qsizetype end = entry->indexOf('\n');
    if (end < 0) {
        if (static_cast<std::size_t>(entry->size()) > cli::ControlProtocol::maxRequestBytes) {
            pending.erase(entry);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray line = entry->left(end);
    pending.erase(entry);
    answer(socket, line);
}

void ControlServer::answer(QLocalSocket* socket, const QByteArray& line)
{
    // The answer goes out through a descriptor of its own (see ReplyWriter), whenever the command
    // is done: an apply finishes on the event loop, which serves other clients meanwhile.
    const auto pending = std::make_shared<PendingReply>(
        ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0));
    socket->abort();
    socket->deleteLater();
    const QPointer<ControlServer> self(this);
    const auto reply = [self, pending](const cli::CommandResult& result) {
        const int fd = pending->release();
        if (!self || fd < 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        (new ReplyWriter(fd, cli::ControlProtocol::encodeReply(result), self))->pump();
    };

    const auto args = static_cast<std::size_t>(line.size()) <= cli::ControlProtocol::maxRequestBytes
        ? cli::ControlProtocol::decodeRequest(std::string_view(line.constData(), static_cast<std::size_t>(line.size())))
        : std::nullopt;
    if (!args) {
        reply({cli::ExitCode::usage, {},
               "vantrel: " + QCoreApplication::translate("ControlServer", "読み取れない要求です").toStdString() + "\n"});
    } else if (args->size() == 1 && args->front() == showPanelArgument) {
        Q_EMIT showPanelRequested();
        reply({});
    } else if (args->size() == 1 && args->front() == statusArgument) {
        const std::string status = statusLine ? statusLine() : std::string();
        reply({cli::ExitCode::ok, status.empty() ? std::string() : status + "\n", {}});
    } else {
        cli::runCommand(*args, host, reply);
    }
}

} // namespace vantrel::app
