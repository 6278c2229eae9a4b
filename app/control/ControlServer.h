#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace vantrel::cli {
class CommandHost;
}

namespace vantrel::app {

// Serves this display's control socket (see cli/ControlProtocol.h): one JSON request per
// connection, run as a command line command against `host`, answered with its result. Only peers
// of this user are served. A request of exactly `showPanelArgument` asks the application to open
// its panel (a second launch does this and exits); `statusArgument` reads the status line.
//
// A command that waits for the window manager (apply, and with --launch for the started
// applications) is answered when its outcome is known; the event loop serves other clients and the
// panel meanwhile. Answers are written without ever waiting for a client: what the socket does not take at once
// waits in a buffer of that client until the socket is writable again, and a client that takes
// nothing for `stallTimeoutMs` is dropped, so a client that stops reading costs the application
// nothing but that buffer.
class ControlServer final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* showPanelArgument = "--show-panel";
    // A request of exactly this answers with the panel's status line.
    static constexpr const char* statusArgument = "--status";
    // A client that connects and says nothing is dropped after this long.
    static constexpr int requestTimeoutMs = 10000;
    // A client that reads nothing of its answer for this long is dropped.
    static constexpr int stallTimeoutMs = 5000;
    // Connections still sending their request, and answers still being written, kept at most;
    // beyond, the oldest is dropped, so that stalled clients cannot use up the application's
    // file descriptors (which would leave it unable to accept anyone, or to open its files).
    static constexpr int maxPendingRequests = 64;
    static constexpr int maxPendingReplies = 64;
    // How soon a listener that failed is tried again.
    static constexpr int relistenDelayMs = 1000;

    ControlServer(cli::CommandHost& host, std::function<std::string()> statusLine, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens at `socket`. The caller holds this display's instance lock, so whatever stands
    // there is left behind by an instance that ended and is replaced. False when the socket
    // cannot be bound; the application then runs without it (the command line works on its own).
    bool listen(const std::filesystem::path& socket);
    QString socketPath() const { return path_; }

signals:
    void showPanelRequested();

private:
    void acceptPending();
    void readRequest(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QByteArray& line);
    void drop(QLocalSocket* socket);
    // Listens again when the listener has closed (Qt closes it when an accept fails, such as when
    // the descriptors ran out); checked whenever a client makes itself heard.
    void keepListening();

    cli::CommandHost& host_;
    std::function<std::string()> statusLine_;
    QLocalServer* server_;
    QString path_;
    QHash<QLocalSocket*, QByteArray> pending_;
    // The connections of `pending_` in the order they came.
    QList<QLocalSocket*> arrival_;
    // Answers being written, oldest first.
    QList<QPointer<QObject>> writers_;
    bool relistenQueued_ = false;
};

} // namespace vantrel::app
