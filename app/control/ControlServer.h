#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace vantrel::cli {
class CommandHost;
}

namespace vantrel::app {

// Serves the per-user control socket ($XDG_RUNTIME_DIR/vantrel/control): one JSON request per
// connection, run as a command line command against `host`, answered with its result. Only peers
// of this user are served. A request of exactly `showPanelArgument` asks the application to open
// its panel (a second launch does this and exits); `statusArgument` reads the status line.
class ControlServer final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* showPanelArgument = "--show-panel";
    // A request of exactly this answers with the panel's status line.
    static constexpr const char* statusArgument = "--status";

    ControlServer(cli::CommandHost& host, std::function<std::string()> statusLine, QObject* parent = nullptr);
    ~ControlServer() override;

    // Prepares the private folder and listens. False when there is no runtime folder, the folder
    // is not private to this user, or the socket cannot be bound; the application then runs
    // without it (the command line works on its own).
    bool listen();
    QString socketPath() const { return path; }

signals:
    void showPanelRequested();

private:
    void acceptPending();
    void readRequest(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QByteArray& line);

    cli::CommandHost& host;
    std::function<std::string()> statusLine;
    QLocalServer* server;
    QString path;
    QHash<QLocalSocket*, QByteArray> pending;
};

} // namespace vantrel::app
