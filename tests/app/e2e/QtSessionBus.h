#pragma once

#include "tests/e2e/RunProcess.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

// Runs the test's Qt event loop (a service the test offers on the bus answers from it) until
// `condition` holds or `timeout` passes.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A session bus of the test's own (dbus-daemon on the socket `socket`) and the test's Qt
// connection to it, named `name`, once the bus takes connections. The connection goes before
// the daemon.
class QtSessionBus {
public:
    QtSessionBus(const std::filesystem::path& socket, const std::vector<std::string>& environment,
                 const std::filesystem::path& log, QString name);
    ~QtSessionBus();
    QtSessionBus(const QtSessionBus&) = delete;
    QtSessionBus& operator=(const QtSessionBus&) = delete;

    // "unix:path=SOCKET", for DBUS_SESSION_BUS_ADDRESS.
    static std::string addressOf(const std::filesystem::path& socket) { return "unix:path=" + socket.string(); }

    // False when the bus did not take the connection in time.
    bool connected() const { return connection_.has_value(); }
    QDBusConnection& connection() { return *connection_; }

private:
    QString name_;
    std::unique_ptr<ChildProcess> daemon_;
    std::optional<QDBusConnection> connection_;
};

} // namespace vantrel::testing
