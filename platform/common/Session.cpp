/*
 * Works out which window system this process runs under and names it for the user. current reads
 * four environment variables, and detectWindowSystem decides from them and a bus-name probe.
 * currentWindowSystem supplies a probe that opens one private session-bus connection on first use
 * and reuses it for each name asked. isSupported and desktopName feed supportedWaylandDesktops.
 */
#include "platform/common/Session.h"

#include "platform/common/DBusHandles.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <memory>

namespace vantrel::platform {
namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give an empty string.
    return value ? std::string(value) : std::string();
}


} // namespace

SessionEnvironment SessionEnvironment::current()
{
    return {variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"), variable("SWAYSOCK"), variable("DISPLAY")};
}

bool SessionEnvironment::isWayland() const
{
    // Either hint is enough: a session type of "x11" with WAYLAND_DISPLAY set still counts as
    // Wayland.
    return !waylandDisplay.empty() || sessionType == "wayland";
}

WindowSystem detectWindowSystem(const SessionEnvironment& environment, const BusNameProbe& busHasName)
{
    if (!environment.isWayland())
        return WindowSystem::x11;
    if (!environment.swaySocket.empty())
        return WindowSystem::sway;
    // An empty probe skips both bus checks and leads to otherWayland.
    if (busHasName && busHasName("org.kde.KWin"))
        return WindowSystem::kwin;
    if (busHasName && busHasName("org.gnome.Shell"))
        return WindowSystem::gnomeShell;
    return WindowSystem::otherWayland;
}

WindowSystem currentWindowSystem()
{
    const SessionEnvironment environment = SessionEnvironment::current();
    if (!environment.isWayland())
        return WindowSystem::x11; // no bus is asked on X11
    // The bus is asked only when the environment alone does not tell (not on sway, say): connecting
    // and authenticating costs a round trip of its own.
    dbus::Connection bus;
    // Records that a connection was tried, so a failed one is not tried again for the second name.
    bool connected = false;
    return detectWindowSystem(environment, [&bus, &connected](const std::string& name) {
        if (!connected) {
            connected = true;
            DBusError error;
            dbus_error_init(&error);
            bus = dbus::Connection(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
            dbus_error_free(&error);
            if (bus)
                dbus_connection_set_exit_on_disconnect(bus.get(), false);
        }
        if (!bus)
            return false;
        DBusError failure;
        dbus_error_init(&failure);
        // A failed query counts as not owned.
        const bool owned = dbus_bus_name_has_owner(bus.get(), name.c_str(), &failure);
        dbus_error_free(&failure);
        return owned;
    });
}

bool isSupported(WindowSystem system)
{
    return system == WindowSystem::x11 || system == WindowSystem::kwin || system == WindowSystem::sway
        || system == WindowSystem::gnomeShell;
}

std::string_view desktopName(WindowSystem system)
{
    switch (system) {
    case WindowSystem::kwin:
        return "KDE Plasma";
    case WindowSystem::sway:
        return "sway";
    case WindowSystem::gnomeShell:
        return "GNOME";
    case WindowSystem::x11:
    case WindowSystem::otherWayland:
        break;
    }
    return {};
}

std::string supportedWaylandDesktops()
{
    std::string names;
    // Names come in this fixed order, joined by ", "; with all three supported, the text is "KDE
    // Plasma, GNOME, sway".
    for (const WindowSystem system : {WindowSystem::kwin, WindowSystem::gnomeShell, WindowSystem::sway}) {
        if (!isSupported(system))
            continue;
        if (!names.empty())
            names += ", ";
        names += desktopName(system);
    }
    return names;
}

} // namespace vantrel::platform
