#pragma once

#include <dbus/dbus.h>

#include <chrono>

namespace vantrel::platform::dbus {

// The connection's socket, for the caller's event loop; -1 without a connection.
int socketOf(DBusConnection* connection);

// Reads what arrived on the connection and handles every message of it, without blocking.
void dispatchArrived(DBusConnection* connection);

// Waits until a message arrives or `until` (a second at most), then handles what came.
void waitAndDispatch(DBusConnection* connection, std::chrono::steady_clock::time_point until);

} // namespace vantrel::platform::dbus
