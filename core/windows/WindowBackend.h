#pragma once

#include "core/common/Rect.h"
#include "core/common/TilingPlace.h"
#include "core/common/WindowState.h"
#include "core/windows/BundleIdSet.h"
#include "core/text/Text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {

enum class PermissionState { ready, needsAccessibility };

// One window of another application as the backend sees it now.
struct LiveWindow {
    std::string id; // "pid:position" within the backend's latest listing
    std::string bundleID;
    std::string appName;
    std::string title;
    Rect frame;
    TilingPlace tiling = {};
    WindowState state = {};
    // The window's place in the window system's stacking order, bottom first, where it says.
    std::optional<std::uint32_t> stacking = std::nullopt;
    // The window system's own name for the window (X11 window, sway container, compositor id),
    // the same in every listing while the window is open; empty where the backend has none. It
    // tells a window that opened since an earlier listing; comparisons of listings leave it out.
    std::string handle = {};

    // The process identifier at the start of `id`, when it reads as a signed 32-bit number.
    std::optional<std::int32_t> pid() const;

    friend bool operator==(const LiveWindow& a, const LiveWindow& b)
    {
        return text::canonicallyEqual(a.id, b.id) && text::canonicallyEqual(a.bundleID, b.bundleID)
            && text::canonicallyEqual(a.appName, b.appName)
            && text::canonicallyEqual(a.title, b.title) && a.frame == b.frame && a.tiling == b.tiling
            && a.state == b.state && a.stacking == b.stacking;
    }
};

// One window of the latest listing and the frame it should take.
struct WindowMove {
    LiveWindow window;
    Rect frame;
    // The place the layout saved, where the window system tiles; unknown otherwise.
    TilingPlace tiling = {};
    // The state the layout saved; what it leaves unknown stays as the window manager has it,
    // except that a maximised or fullscreen window is released to be moved. Along an axis the
    // window is to fill, `frame` is the filled extent: the window keeps its own restored extent
    // there, centred in it, so that leaving the state later gives back a sensible size.
    WindowState state = {};
};

// What a batch of moves came to.
struct MoveReport {
    // Windows whose frame really changed: the window system accepted at least part of the move
    // (position or size), whether or not the window ended exactly at its target.
    std::int64_t moved = 0;
    // Windows asked for that do not stand at their target once settled: held by their size
    // hints, kept on screen by the window manager, moved elsewhere again, closed meanwhile, or
    // refused altogether. Pairs the backend skips (windows of an older listing) are in neither count.
    std::int64_t notPlaced = 0;
    // The connection to the window system broke: the moves not done by then never will be.
    bool windowSystemLost = false;

    friend bool operator==(const MoveReport&, const MoveReport&) = default;
};

// Receives the report of a `setFramesAsync` once it is known.
using MovesDone = std::function<void(const MoveReport& report)>;

// Lists and moves other applications' windows.
//
// Promises: a listing keeps the windows of one application together, applications in the
// platform's order, windows in the application's own order; `setFrames` moves only windows of
// the most recent listing of the same backend and reports which frames really changed and which
// windows did not end at their target. Nothing throws: unreadable windows are left out, refused
// moves are reported as not placed, a lost window system in the report.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // The current permission to read and move windows; with `prompt`, a missing permission is
    // also requested from the user. Never blocks.
    virtual PermissionState permission(bool prompt) = 0;

    // A fresh listing; with a set, only applications whose bundle identifier is in it (an empty
    // set lists nothing). A filtered listing serves an apply, which matches windows by bundle and
    // title: a backend may leave its `appName`s empty when finding names costs time.
    virtual std::vector<LiveWindow> liveWindows(const std::optional<BundleIdSet>& onlyBundleIDs) = 0;
    std::vector<LiveWindow> liveWindows() { return liveWindows(std::nullopt); }

    // Moves each window to its frame, in order; reports once the window system has settled them.
    // Called with no moves, it still tells whether the window system is there. May wait for the
    // window system.
    virtual MoveReport setFrames(const std::vector<WindowMove>& moves) = 0;

    // The same moves without waiting: returns at once and calls `done` with the report later,
    // from the caller's event loop (a backend that cannot do that calls it before returning).
    // The windows must come from the most recent listing at the time of the call.
    virtual void setFramesAsync(const std::vector<WindowMove>& moves, MovesDone done)
    {
        done(setFrames(moves));
    }

    // Stacks the windows of the most recent listing in this order, bottom first, one directly
    // above the other (the window system may raise them above the others), without changing which
    // window has the focus; returns once the window system shows that order or has had its time.
    // A backend that cannot restack leaves it.
    virtual void restack(const std::vector<std::string>& /*bottomToTop*/) {}

    // The same without waiting: `done` is called from the caller's event loop once it is done (a
    // backend that cannot do that calls it before returning).
    virtual void restackAsync(const std::vector<std::string>& bottomToTop, std::function<void()> done)
    {
        restack(bottomToTop);
        done();
    }
};

} // namespace vantrel::core
