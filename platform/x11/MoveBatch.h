#pragma once

#include "core/common/Rect.h"
#include "core/windows/WindowBackend.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/Connection.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantrel::x11 {

// One round of moves through the window manager, as a state machine that never waits by itself:
// the owner feeds it the X events it reads (`notice`) and calls `advance` after them and at
// `nextWakeup`, so the same machine serves a caller that may block (the command line waits on
// the connection) and one that may not (the tray application's event loop).
//
// Per window: a maximised or fullscreen window is released first and moved once its own geometry
// is back; a window of another desktop is brought to the current one with its move, or sent to
// the desktop its request names; the maximised or fullscreen state a request asks for is added
// once the window stands at its frame, and the window settles when the state shows. The request
// is computed from the decorations, client-side shadows and border the window has when it is
// sent, and sent again whenever those change before the window has settled (GTK changes
// _GTK_FRAME_EXTENTS in steps after leaving the maximised state). A window that comes to rest off
// its target gets one more request. A window counts as moved when its frame really changed (the
// manager took at least part of the move), and as placed when it stands at its target (up to its
// own size steps) when it settles.
class MoveBatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Request {
        xcb_window_t window = 0;
        core::Rect target;
        // The state to end in: a set flag is added once the window stands at its frame (along
        // an axis it fills, the window keeps its restored extent, centred in the target); a flag
        // not set is released. A desktop that exists is where the window goes; without one it
        // comes to the current desktop when that does not show it.
        core::WindowState state;
        // Where the window stood in a listing read a moment ago, which spares reading it again
        // before the first request.
        std::optional<Placement> known;
    };

    // How long the whole batch may take: the base, and as much again for every window (window
    // managers apply the requests one by one), and once more when windows must be released first.
    static constexpr std::chrono::milliseconds baseWait{500};
    static constexpr std::chrono::milliseconds perMoveWait{20};
    // While the window manager is still visibly working on the batch (a window of it changed its
    // frame, decorations, shadows, state or desktop), the batch waits on: until nothing changed
    // for `progressWait`, and at most `lateWait` past its own time. A busy machine delays the
    // manager; a window that lands late still counts.
    static constexpr std::chrono::milliseconds progressWait{500};
    static constexpr std::chrono::milliseconds lateWait{2000};
    // How long a window that moved but missed its target must stay put to count as at rest.
    static constexpr std::chrono::milliseconds restTime{60};
    // How long a released window's decorations and shadows must stay unchanged before it settles;
    // longer when the manager was slow to answer the release (twice its answer time, up to
    // `maxExtentsQuiet`): a slow manager also restores the decorations late.
    static constexpr std::chrono::milliseconds extentsQuiet{150};
    static constexpr std::chrono::milliseconds maxExtentsQuiet{1000};
    // How long after its state was cleared a released window may keep its old size (a restored
    // size that equals the maximised one changes nothing).
    static constexpr std::chrono::milliseconds releaseGrace{150};
    // Windows without news are read again at least this often, for managers that report a move
    // with no event the batch sees.
    static constexpr std::chrono::milliseconds pollInterval{10};

    // `desktops`: the current desktop and viewports, when the caller read them a moment ago.
    MoveBatch(Connection& connection, std::vector<Request> requests, std::optional<RootState> desktops = std::nullopt);
    ~MoveBatch();
    MoveBatch(const MoveBatch&) = delete;
    MoveBatch& operator=(const MoveBatch&) = delete;

    // Watches the windows, reads where they stand and sends the first requests.
    void start();
    // Takes note of an event: a change to one of the windows makes it due for reading.
    void notice(const xcb_generic_event_t& event);
    // Reads the windows that are due and takes the next step for each.
    void advance();

    bool finished() const { return pending_ == 0; }
    // When `advance` should run next even without an event.
    Clock::time_point nextWakeup() const;
    // Windows whose frame changed, and windows that do not stand at their target: those that
    // settled elsewhere, vanished, or had not settled when the connection broke.
    core::MoveReport report() const;

private:
    enum class Phase { releasing, moving, stating, done };
    struct Item {
        Request request;
        Phase phase = Phase::done;
        core::Rect before;
        Placement beforePlacement; // desktop and state as first read
        // Where the window is asked to stand: the target, with the restored extent along the axes
        // it is to fill; fixed at the first request.
        std::optional<core::Rect> placeAt;
        std::optional<std::uint32_t> desktop; // the desktop it is sent to
        bool released = false; // was maximised or fullscreen
        Clock::time_point releaseSent;
        std::optional<Clock::time_point> stateCleared;
        Clock::duration quiet{extentsQuiet}; // for a released window
        // What the request in flight was computed from.
        Extents decorations;
        Extents shadows;
        double border = 0;
        int requestsSent = 0;
        bool retried = false;
        core::Rect lastFrame;
        Clock::time_point lastChange;
        std::optional<Placement> seen; // as last read, to notice the manager's progress
        bool dirty = false;
        Clock::time_point lastRead;
        bool moved = false;  // settled with a frame other than before
        bool placed = false; // settled at its target
    };

    void release(Item& item, const Placement& placement, Clock::time_point now);
    void send(Item& item, const Placement& placement);
    void step(Item& item, const Placement& placement, Clock::time_point now);
    void finish(Item& item, const Placement& placement);
    void addState(Item& item, Clock::time_point now);
    bool landedAt(const Item& item, const Placement& placement) const;
    bool inTargetState(const Item& item, const Placement& placement) const;
    bool due(const Item& item, Clock::time_point now, bool news) const;
    bool onItsDesktop(const Item& item, const Placement& placement) const;
    Clock::time_point deadline() const;
    Clock::duration restFor(const Item& item) const;

    Connection& connection_;
    std::vector<Item> items_;
    std::unordered_map<xcb_window_t, std::size_t> byWindow_;
    RootState desktops_; // the current desktop and the viewports, read at the start
    bool desktopsKnown_ = false;
    Clock::time_point ownDeadline_; // the batch's own time
    Clock::time_point lastProgress_; // the latest change seen on a window still pending
    std::size_t pending_ = 0;
    std::optional<std::size_t> lastSent_; // the item whose request went out last
    bool watching_ = false;
};

} // namespace vantrel::x11
