/*
 * Ties libdbus messages, connections and errors to C++ scopes, so each is released exactly once by
 * its owner.
 */
#pragma once

#include <dbus/dbus.h>

#include <memory>
#include <string>

namespace vantrel::platform::dbus {

// RAII for libdbus's messages, errors and private connections.
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct ConnectionClose {
    // A private connection is closed before its last reference is dropped, as libdbus requires of
    // connections it does not share.
    void operator()(DBusConnection* connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    // Copies would free the same error twice.
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    bool isSet() const { return dbus_error_is_set(&error); }
    // Both read as empty while no error is set.
    std::string name() const { return isSet() && error.name ? std::string(error.name) : std::string(); }
    std::string text() const { return isSet() && error.message ? std::string(error.message) : std::string(); }
};

} // namespace vantrel::platform::dbus
