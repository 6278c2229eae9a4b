#include "app/control/ControlServer.h"

#include "cli/CommandHost.h"
#include "cli/CommandLine.h"
#include "cli/ControlProtocol.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::app {

namespace {

// A client that connects and says nothing is dropped after this long.
constexpr int requestTimeoutMs = 10000;
// How long one chunk of the answer may wait for the client to read.
constexpr int writeTimeoutMs = 5000;

// Writes everything to the socket, waiting for the client to read; false when it stops reading.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{fd, POLLOUT, 0};
            if (poll(&waiting, 1, writeTimeoutMs) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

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

bool ControlServer::listen()
{
    // The folder must be ours, a real folder and closed to others before a socket goes into it.
    const auto socket = cli::ControlProtocol::socketPath();
    if (!socket || !cli::ControlProtocol::prepareSocketDirectory())
        return false;
    path = QString::fromStdString(socket->string());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(path))
        return true;
    // A socket left behind by an instance that ended without cleaning up. The caller has already
    // found that nobody answers on it.
    if (server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(path);
        return server->listen(path);
    }
    return false;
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
    cli::CommandResult result;
    const auto args = static_cast<std::size_t>(line.size()) <= cli::ControlProtocol::maxRequestBytes
        ? cli::ControlProtocol::decodeRequest(std::string_view(line.constData(), static_cast<std::size_t>(line.size())))
        : std::nullopt;
    if (!args) {
        result = {cli::ExitCode::usage, {},
                  "vantrel: " + QCoreApplication::translate("ControlServer", "読み取れない要求です").toStdString() + "\n"};
    } else if (args->size() == 1 && args->front() == showPanelArgument) {
        emit showPanelRequested();
    } else if (args->size() == 1 && args->front() == statusArgument) {
        const std::string status = statusLine ? statusLine() : std::string();
        result.out = status.empty() ? std::string() : status + "\n";
    } else {
        result = cli::runCommand(*args, host);
    }
    // Written directly and in full: the client has shut down its sending half, and Qt's socket
    // would drop unwritten data once it notices.
    writeAll(static_cast<int>(socket->socketDescriptor()), cli::ControlProtocol::encodeReply(result));
    socket->abort();
    socket->deleteLater();
}

} // namespace vantrel::app
