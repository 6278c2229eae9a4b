/*
 * Lets a caller drive a libdbus connection from its own loop. It hands out the socket to watch,
 * and reads and dispatches whatever has already arrived without blocking. It can also sleep on the
 * socket until a deadline and then dispatch, so message handlers run on the calling thread.
 */
#include "platform/common/DBusDispatch.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>

namespace vantrel::platform::dbus {

int socketOf(DBusConnection* connection)
{
    int fd = -1;
    if (!connection || !dbus_connection_get_unix_fd(connection, &fd))
        return -1;
    return fd;
}

void dispatchArrived(DBusConnection* connection)
{
    if (!connection)
        return;
    dbus_connection_read_write(connection, 0);
    while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

void waitAndDispatch(DBusConnection* connection, std::chrono::steady_clock::time_point until)
{
    if (!connection)
        return;
    // Messages libdbus has already read sit in its buffer and would not wake poll, so the wait is
    // skipped while any remain.
    if (dbus_connection_get_dispatch_status(connection) != DBUS_DISPATCH_DATA_REMAINS) {
        // Rounded up to whole milliseconds and clamped to 0..1000, so a past deadline polls
        // without sleeping and a far one sleeps a second at most.
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd watched{socketOf(connection), POLLIN, 0};
        ::poll(&watched, 1, static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1000)));
    }
    dispatchArrived(connection);
}

} // namespace vantrel::platform::dbus
