#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// The window system this process works with. On Wayland only the compositor may list and move
// other clients' windows, so each compositor family needs its own door.
enum class WindowSystem {
    x11,          // an X server (the X11 layer; also the fallback without any session hint)
    kwin,         // KDE Plasma's KWin on Wayland
    sway,         // sway (and i3-compatible wlroots compositors)
    gnomeShell,   // GNOME Shell on Wayland
    otherWayland, // a Wayland compositor we do not know
};

// What of the environment tells the session apart.
struct SessionEnvironment {
    std::string waylandDisplay; // $WAYLAND_DISPLAY
    std::string sessionType;    // $XDG_SESSION_TYPE
    std::string swaySocket;     // $SWAYSOCK
    std::string display;        // $DISPLAY

    static SessionEnvironment current();

    // WAYLAND_DISPLAY, or XDG_SESSION_TYPE=wayland.
    bool isWayland() const;
};

// Answers whether a name has an owner on the session bus.
using BusNameProbe = std::function<bool(const std::string& name)>;

// The window system of a session: X11 unless the environment says Wayland; then sway when its
// socket is set, else KWin or GNOME Shell when their D-Bus name is owned, else an unknown one.
WindowSystem detectWindowSystem(const SessionEnvironment& environment, const BusNameProbe& busHasName);

// The same for this process, asking its session bus (when it has one).
WindowSystem currentWindowSystem();

// True for the window systems this build can list and move windows on.
bool isSupported(WindowSystem system);

// The desktop's name as users know it ("KDE Plasma", "GNOME", "sway"); empty for X11 and an
// unknown compositor.
std::string_view desktopName(WindowSystem system);

// The Wayland desktops this build supports, for the texts that tell the user where it works
// ("KDE Plasma").
std::string supportedWaylandDesktops();

} // namespace vantrel::platform
