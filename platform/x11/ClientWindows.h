#pragma once

#include "core/common/Rect.h"
#include "platform/x11/Connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::x11 {

// Left, right, top, bottom — the order of _NET_FRAME_EXTENTS and _GTK_FRAME_EXTENTS.
struct Extents {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;

    friend bool operator==(const Extents&, const Extents&) = default;
};

// The client's own rectangle in root coordinates with its X border: the origin X reports is
// inside the border, and the border is part of what the user sees (i3 keeps the 1-point border of
// Xt clients).
core::Rect clientWithBorder(double originX, double originY, double width, double height, double border);

// The frame the user sees: the client's rectangle (border included) in root coordinates, grown
// by the window manager's decorations and shrunk by client-side shadows. Listing and on-screen
// reading both use this one computation so that their frames pair exactly.
core::Rect outerFrame(const core::Rect& clientInRoot, const Extents& decorations, const Extents& shadows);

// The inverse for a move request with NorthWest gravity: x, y of the window manager's frame and
// width, height of the client (without its border) that put the visible frame at `frame`.
core::Rect moveRequestGeometry(const core::Rect& frame, const Extents& decorations, const Extents& shadows,
                               double border);

// How a client wants its size stepped (WM_NORMAL_HINTS): a terminal only takes whole cells, so
// it lands within one step of the size asked for.
struct SizeSteps {
    double width = 1;
    double height = 1;

    friend bool operator==(const SizeSteps&, const SizeSteps&) = default;
};

// True when a window whose frame is `frame` stands where `target` asked: the same position to
// the whole point, and the same size up to the client's own size steps.
bool landed(const core::Rect& frame, const core::Rect& target, const SizeSteps& steps);

// What one window of _NET_CLIENT_LIST says about itself, read in one batch with all others.
struct ClientWindow {
    xcb_window_t window = 0;
    bool exists = false; // false when it vanished before it could be read
    std::optional<std::int32_t> pid;
    // _GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE, else the class part of WM_CLASS.
    std::string applicationId;
    std::string wmClass; // class part of WM_CLASS
    std::string title;   // _NET_WM_NAME, else WM_NAME, as UTF-8
    bool isNormal = false; // type NORMAL, or untyped and not transient
    // _NET_WM_STATE_HIDDEN: minimised. ICCCM Iconic alone is not: several window managers set it
    // on every window of another desktop.
    bool isHidden = false;
    bool isMaximized = false; // either _NET_WM_STATE_MAXIMIZED_* is set
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    bool isFullscreen = false;
    bool isViewable = false;
    std::optional<std::uint32_t> desktop; // _NET_WM_DESKTOP; 0xFFFFFFFF is every desktop
    Extents decorations;
    Extents shadows;
    double border = 0; // the client's own X border width
    core::Rect frame;  // outerFrame of the client
};

// What the root window says about the desktop, read in one flight of requests.
struct RootState {
    std::optional<std::vector<xcb_window_t>> clients; // _NET_CLIENT_LIST; nothing without one
    std::vector<xcb_window_t> stacking;               // _NET_CLIENT_LIST_STACKING, bottom first; read with the clients
    std::optional<std::uint32_t> currentDesktop;      // _NET_CURRENT_DESKTOP
    std::optional<std::uint32_t> desktopCount;        // _NET_NUMBER_OF_DESKTOPS
    std::vector<std::uint32_t> viewports;             // _NET_DESKTOP_VIEWPORT: x, y of each desktop

    // Whether windows of `desktop` are shown now: the current desktop, every desktop, no desktop
    // named, or — where the window manager shows one desktop per monitor (i3) — a desktop whose
    // viewport is another monitor's than the current desktop's. Managers that keep windows of
    // other desktops mapped (KWin) give every desktop the same viewport.
    bool isShown(std::optional<std::uint32_t> desktop) const;
    // Whether a window can be sent to `desktop`: every desktop, or one that exists (when the
    // window manager does not say how many there are, any).
    bool hasDesktop(std::uint32_t desktop) const;
};
RootState readRootState(Connection& connection);
// The same without the client list: the current desktop and the viewports only.
RootState readDesktopState(Connection& connection);

// Reads every window with one batch of requests: all are sent first, then the replies are
// collected. The result has one entry per window, in the given order.
std::vector<ClientWindow> readClientWindows(Connection& connection, const std::vector<xcb_window_t>& windows);

// Where a window stands now: the cheap re-reading used while waiting for moves to be applied.
struct Placement {
    bool exists = false;
    core::Rect frame; // outerFrame, as in a listing
    std::optional<std::uint32_t> desktop;
    bool isMaximized = false;
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    bool isFullscreen = false;
    Extents decorations;
    Extents shadows;
    double border = 0;
    SizeSteps steps;
};

// The placement of a window as a listing read it (without its size steps, which a listing does
// not read).
Placement placementOf(const ClientWindow& window);

// Reads the placement of every window in one flight: geometry, origin, extents, desktop, state,
// size hints.
std::vector<Placement> readPlacements(Connection& connection, const std::vector<xcb_window_t>& windows);

// Reads the stacking order of the client windows, bottom first (_NET_CLIENT_LIST_STACKING).
std::vector<xcb_window_t> readStacking(Connection& connection);

// Reads one property as 32-bit values (CARDINAL, ATOM, WINDOW lists); empty when absent.
std::vector<std::uint32_t> readCardinals(Connection& connection, xcb_window_t window, xcb_atom_t property);
// The same for several properties of one window, asked for at once: one round trip.
std::vector<std::vector<std::uint32_t>> readCardinals(Connection& connection, xcb_window_t window,
                                                      const std::vector<xcb_atom_t>& properties);

} // namespace vantrel::x11
