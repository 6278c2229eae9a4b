#pragma once

#include "core/common/Rect.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

// How a test window carries its title.
enum class TitleKind {
    netWmName,          // UTF-8 _NET_WM_NAME (and the same bytes as a UTF8_STRING WM_NAME)
    wmNameLatin1,       // only WM_NAME, type STRING, the title converted to Latin-1
    wmNameCompoundText, // only WM_NAME, type COMPOUND_TEXT (what xterm sets), Latin-1 bytes
    wmNameCompoundTextBytes, // only WM_NAME, type COMPOUND_TEXT, the title's bytes as they are
    none,               // no title at all
};

enum class WindowType { normal, dialog, utility, untyped };

// What `VirtualDesktop::createWindow` makes. Designated initialisers read well in tests:
//   desktop.createWindow({.wmClass = "Editor", .pid = 4242, .title = "notes.txt"});
struct WindowSpec {
    std::string wmClass = "VantrelTest"; // class part of WM_CLASS; empty: no WM_CLASS at all
    std::optional<std::int32_t> pid;     // _NET_WM_PID; nothing: the property is not set
    std::string title;
    TitleKind titleKind = TitleKind::netWmName;
    core::Rect frame{100, 100, 400, 300}; // the outer frame (decorations included) to end up at
    WindowType type = WindowType::normal;
    std::optional<std::uint32_t> desktop; // _NET_WM_DESKTOP at map time; nothing: the current one
    bool hidden = false;                  // mapped iconic (minimised)
    bool maximized = false;               // both _NET_WM_STATE_MAXIMIZED_* at map time
    bool fixedSize = false;               // WM_NORMAL_HINTS minimum = maximum = its first size
    std::optional<std::uint32_t> transientFor; // WM_TRANSIENT_FOR
    std::string gtkApplicationId;              // _GTK_APPLICATION_ID when not empty
    std::string kdeDesktopFile;                // _KDE_NET_WM_DESKTOP_FILE when not empty
    int client = 0; // windows with different numbers come from different X connections
};

// A private X display for one test suite: Xvfb started with -displayfd on a free display
// (1920x1080x24 unless told otherwise, RandR on), Openbox managing it with a minimal
// configuration (4 desktops), and test windows created on request. Every wait is bounded polling
// of the server's state; nothing sleeps blindly. The destructor closes the windows and ends
// Openbox and Xvfb.
//
//   VirtualDesktop desktop;                       // throws std::runtime_error when it cannot start
//   setenv("DISPLAY", desktop.displayName().c_str(), 1);
//   auto w = desktop.createWindow({.wmClass = "Editor", .pid = 10, .frame = {50, 60, 500, 400}});
//   desktop.frameOf(w);                           // {50, 60, 500, 400}, read from Openbox's frame
//   desktop.moveTo(w, {300, 200, 640, 480});      // as the client itself would, then waits
//   desktop.runXrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "none"});
class VirtualDesktop {
public:
    using WindowId = std::uint32_t;

    VirtualDesktop();
    // A screen of this size instead of 1920x1080 (a laptop's 1366x768, for instance).
    VirtualDesktop(int width, int height);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // ":N" — the display to connect to.
    const std::string& displayName() const;
    // Environment entries for child processes: DISPLAY and the inherited rest.
    std::vector<std::string> environment() const;

    // Creates, maps and waits until Openbox manages the window (it is in _NET_CLIENT_LIST and
    // decorated; a visible window is also viewable and at its frame). Throws on time-out.
    WindowId createWindow(const WindowSpec& wanted);
    // Many windows at once: all are mapped first, then waited for together.
    std::vector<WindowId> createWindows(const std::vector<WindowSpec>& specs);
    // Destroys the window and waits until it left _NET_CLIENT_LIST.
    void destroyWindow(WindowId window);

    // The outer frame as Openbox drew it: the geometry of the top-level frame window, borders
    // included, in root coordinates. Nothing when the window is gone.
    std::optional<core::Rect> frameOf(WindowId window) const;
    // Moves and resizes like the client itself would (a ConfigureWindow request with NorthWest
    // gravity) and waits until the frame is there; false when it did not get there in time.
    bool moveTo(WindowId window, const core::Rect& frame);

    bool isMaximized(WindowId window) const;
    bool isFullscreen(WindowId window) const;
    bool isHidden(WindowId window) const;
    // Mapped, and every window above it too.
    bool isViewable(WindowId window) const;
    // Sends a managed window to another desktop through the window manager, as a user or a
    // pager does (`wmctrl -i -r WIN -t N`), and waits until the manager has done it.
    void sendToDesktop(WindowId window, std::uint32_t desktop);
    // Asks the window manager to make the window fullscreen and waits until it covers the screen.
    void makeFullscreen(WindowId window);
    // Writes _NET_WM_DESKTOP on the window itself, behind the window manager's back: the window
    // stays where it is and visible but names another desktop (as under i3, where a workspace
    // shown on a second monitor is not _NET_CURRENT_DESKTOP).
    void writeDesktopProperty(WindowId window, std::uint32_t desktop);
    // Replaces the root's _NET_DESKTOP_VIEWPORT (x, y per desktop) and returns what it held.
    std::vector<std::uint32_t> writeDesktopViewports(const std::vector<std::uint32_t>& viewports);
    std::optional<std::uint32_t> desktopOf(WindowId window) const;
    std::uint32_t currentDesktop() const;
    // Switches the desktop through the window manager and waits until it is done.
    void setCurrentDesktop(std::uint32_t desktop);
    // Every window in _NET_CLIENT_LIST, in its order.
    std::vector<WindowId> clientList() const;

    // True when some client holds a passive grab of the key that types `keysym` with exactly
    // `modifiers` (an X modifier mask) on the root window: another client's grab of it is refused.
    bool keyIsGrabbed(std::uint32_t keysym, std::uint16_t modifiers) const;

    // Ends Openbox, leaving the display without a window manager (its root properties stay
    // behind, as they do when a window manager quits).
    void stopWindowManager();

    // Starts a program on this display (a real client such as xterm) and returns its pid; it is
    // ended with the desktop.
    int launch(const std::vector<std::string>& argv);

    // Runs xrandr with the given arguments on this display; returns its exit status.
    // `output`, when given, receives what it printed on stdout.
    int runXrandr(const std::vector<std::string>& args, std::string* output = nullptr) const;
    // Runs any program with DISPLAY set to this display; returns its exit status.
    int run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

    // Calls `condition` until it holds or `timeout` passes; true when it held.
    static bool waitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vantrel::testing
