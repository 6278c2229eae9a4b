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
        , fd_(fd)
        , bytes_(std::move(bytes))
        , writable_(new QSocketNotifier(fd, QSocketNotifier::Write, this))
        , stall_(new QTimer(this))
    {
        writable_->setEnabled(false);
        connect(writable_, &QSocketNotifier::activated, this, &ReplyWriter::pump);
        stall_->setSingleShot(true);
        stall_->setInterval(ControlServer::stallTimeoutMs);
        connect(stall_, &QTimer::timeout, this, &ReplyWriter::finish); // the client stopped reading
        stall_->start();
    }
    ~ReplyWriter() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void pump()
    {
        while (written_ < bytes_.size()) {
            const ssize_t n = ::send(fd_, bytes_.data() + written_, bytes_.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                written_ += static_cast<std::size_t>(n);
                stall_->start();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable_->setEnabled(true);
                return;
            }
            break; // the client went away
        }
        finish();
    }

private:
    void finish()
    {
        writable_->setEnabled(false);
        stall_->stop();
        ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    std::string bytes_;
    std::size_t written_ = 0;
    QSocketNotifier* writable_;
    QTimer* stall_;
};

// The client's end of a connection whose answer is not written yet; closed if it never is (the
// server went away while the command was under way).
class PendingReply {
public:
    explicit PendingReply(int fd)
        : fd_(fd)
    {
    }
    ~PendingReply()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

ControlServer::ControlServer(cli::CommandHost& host, std::function<std::string()> statusLine, QObject* parent)
    : QObject(parent)
    , host_(host)
    , statusLine_(std::move(statusLine))
    , server_(new QLocalServer(this))
{
    connect(server_, &QLocalServer::newConnection, this, &ControlServer::acceptPending);
}

ControlServer::~ControlServer()
{
    server_->close();
}

bool ControlServer::listen(const std::filesystem::path& socket)
{
    path_ = QString::fromStdString(socket.string());
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the instance lock gets here: a socket file standing there belongs to an
    // instance that is gone.
    QLocalServer::removeServer(path_);
    return server_->listen(path_);
}

void ControlServer::keepListening()
{
    if (path_.isEmpty() || server_->isListening() || relistenQueued_)
        return;
    relistenQueued_ = true;
    QTimer::singleShot(relistenDelayMs, this, [this] {
        relistenQueued_ = false;
        if (server_->isListening())
            return;
        // Still the instance lock's holder: the place is ours to take again.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            keepListening();
    });
}

void ControlServer::drop(QLocalSocket* socket)
{
    pending_.remove(socket);
    arrival_.removeOne(socket);
    socket->abort();
    socket->deleteLater();
    keepListening();
}

void ControlServer::acceptPending()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!cli::ControlProtocol::peerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (arrival_.size() >= maxPendingRequests)
            drop(arrival_.front()); // the oldest, most likely stalled
        pending_.insert(socket, {});
        arrival_.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            arrival_.removeOne(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(requestTimeoutMs, socket, [this, socket] { drop(socket); });
        readRequest(socket);
    }
    keepListening();
}

void ControlServer::readRequest(QLocalSocket* socket)
{
    const auto entry = pending_.find(socket);
    if (entry == pending_.end())
        return;
    entry->append(socket->readAll());
    const qsizetype end = entry->indexOf('\n');
    if (end < 0) {
        if (static_cast<std::size_t>(entry->size()) > cli::ControlProtocol::maxRequestBytes)
            drop(socket);
        return;
    }
    const QByteArray line = entry->left(end);
    pending_.erase(entry);
    arrival_.removeOne(socket);
    answer(socket, line);
    keepListening();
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
        self->writers_.removeAll(nullptr);
        if (self->writers_.size() >= maxPendingReplies)
            delete self->writers_.takeFirst().data(); // the oldest client that does not read
        auto* writer = new ReplyWriter(fd, cli::ControlProtocol::encodeReply(result), self);
        self->writers_.append(writer);
        writer->pump();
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
        const std::string status = statusLine_ ? statusLine_() : std::string();
        reply({cli::ExitCode::ok, status.empty() ? std::string() : status + "\n", {}});
    } else {
        cli::runCommand(*args, host_, reply);
    }
}

} // namespace vantrel::app
