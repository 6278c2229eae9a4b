#pragma once

#include "core/windows/WindowBackend.h"
#include "platform/x11/Connection.h"

#include <chrono>
#include <map>
#include <string>

namespace vantrel::x11 {

// Lists and moves the normal windows of other applications through the EWMH window manager.
//
// Listing: the windows of _NET_CLIENT_LIST grouped into applications by _NET_WM_PID (a client
// without one by its X client id), applications in the order of their first window, windows in
// list order. The id is "pid:position", position counted over all of the application's windows
// in the list, skipped ones included; without a pid "0x<client id>:position", which carries no
// pid. Windows of this process are left out.
//
// Moving: _NET_MOVERESIZE_WINDOW with NorthWest gravity, after un-maximising and after bringing
// a window of another desktop to the current one; then a bounded wait until the window manager
// has applied the moves, so that a listing right after sees the new frames.
class X11WindowBackend : public core::WindowBackend {
public:
    explicit X11WindowBackend(Connection& connection);

    core::PermissionState permission(bool prompt) override;
    using core::WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs) override;
    std::int64_t setFrames(const std::vector<core::WindowMove>& moves) override;

    // How long `setFrames` waits at most for the window manager to apply the moves: the base,
    // and as much again for every moved window (window managers apply them one by one).
    static constexpr std::chrono::milliseconds applyWait{500};
    static constexpr std::chrono::milliseconds perMoveWait{20};
    // How long a window that moved but missed its target (a terminal rounding its size to its
    // character grid) must stay put to count as done.
    static constexpr std::chrono::milliseconds restTime{60};

private:
    Connection& connection;
    std::map<std::string, xcb_window_t> windows; // ids of the latest listing
};

} // namespace vantrel::x11
