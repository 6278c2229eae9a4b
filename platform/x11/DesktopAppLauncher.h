#pragma once

#include "core/launch/AppLauncher.h"

#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace vantrel::x11 {

class Connection;

// Starts an application from its desktop entry, found as its name is found
// (`DesktopEntries::desktopFile`: only the XDG applications folders). GIO's GDesktopAppInfo does
// the starting, so that the entry means exactly what it means to the rest of the desktop: Exec
// split by the entry rules with its field codes removed and run without a shell, or D-Bus
// activation when DBusActivatable=true. Each start carries a startup-notification id, announced
// on the connection's display ("new:" message) so that the desktop shows the application starting;
// the application receives it in DESKTOP_STARTUP_ID or the activation's platform data.
//
// Layout Vantrel itself is never started (its entry, or an entry whose program is this one).
class DesktopAppLauncher : public core::AppLauncher {
public:
    // `connection` may be null or closed: the applications then start without startup notification.
    explicit DesktopAppLauncher(const Connection* connection);
    // The same on a bare connection (may be null) whose screen has the root window `root`.
    DesktopAppLauncher(xcb_connection_t* connection, xcb_window_t root);
    ~DesktopAppLauncher() override;
    DesktopAppLauncher(const DesktopAppLauncher&) = delete;
    DesktopAppLauncher& operator=(const DesktopAppLauncher&) = delete;

    core::LaunchResult launch(const std::string& applicationId) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vantrel::x11
