/*
 * Provides a Qt event-loop poll and a private session bus for tests. pumpUntil checks a condition,
 * running Qt's event loop for 20 ms between checks. QtSessionBus starts dbus-daemon on the socket,
 * then retries a named Qt connection until it connects or 10 seconds pass. Destruction drops that
 * connection before the daemon is stopped.
 */
#include "tests/app/e2e/QtSessionBus.h"

#include "tests/support/VirtualDesktop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vantrel::testing {

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Checked only after the condition fails, so the condition is always evaluated at least
        // once, even with a zero timeout.
        if (timer.elapsed() > timeout.count())
            return false;
        // The bus's messages are handled while waiting for the next look.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QtSessionBus::QtSessionBus(const std::filesystem::path& socket, const std::vector<std::string>& environment,
                           const std::filesystem::path& log, QString name)
    : name_(std::move(name))
{
    const std::string address = addressOf(socket);
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
        environment, log.string());
    // The bus takes connections once its socket is there.
    const bool up = VirtualDesktop::waitUntil([&] {
        if (!std::filesystem::exists(socket))
            return false;
        if (QDBusConnection::connectToBus(QString::fromStdString(address), name_).isConnected())
            return true;
        // Qt hands back an existing connection of the same name, so the failed one is removed for
        // the next try to dial anew.
        QDBusConnection::disconnectFromBus(name_);
        return false;
    }, std::chrono::seconds(10));
    if (up)
        connection_.emplace(QDBusConnection(name_));
}

QtSessionBus::~QtSessionBus()
{
    // The held handle goes first so that disconnecting really closes the connection while the
    // daemon still runs.
    connection_.reset();
    QDBusConnection::disconnectFromBus(name_);
    daemon_.reset();
}

} // namespace vantrel::testing
