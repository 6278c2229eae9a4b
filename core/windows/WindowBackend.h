#pragma once

#include "core/common/Rect.h"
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

    // The process identifier at the start of `id`, when it reads as a signed 32-bit number.
    std::optional<std::int32_t> pid() const;

    friend bool operator==(const LiveWindow& a, const LiveWindow& b)
    {
        return text::canonicallyEqual(a.id, b.id) && text::canonicallyEqual(a.bundleID, b.bundleID)
            && text::canonicallyEqual(a.appName, b.appName)
            && text::canonicallyEqual(a.title, b.title) && a.frame == b.frame;
    }
};

// One window of the latest listing and the frame it should take.
struct WindowMove {
    LiveWindow window;
    Rect frame;
};

using BundleIdSet = std::set<std::string>;

// Receives the count of a `setFramesAsync` once it is known.
using MovesDone = std::function<void(std::int64_t moved)>;

// Lists and moves other applications' windows.
//
// Promises: a listing keeps the windows of one application together, applications in the
// platform's order, windows in the application's own order; `setFrames` moves only windows of
// the most recent listing of the same backend and counts a window only when its frame really
// changed and it stands where it was asked to. Nothing throws: unreadable windows are left out,
// refused moves are not counted.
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

    // Moves each window to its frame, in order; returns how many were moved once the window
    // system has settled them. May wait for the window system.
    virtual std::int64_t setFrames(const std::vector<WindowMove>& moves) = 0;

    // The same moves without waiting: returns at once and calls `done` with the count later,
    // from the caller's event loop (a backend that cannot do that calls it before returning).
    // The windows must come from the most recent listing at the time of the call.
    virtual void setFramesAsync(const std::vector<WindowMove>& moves, MovesDone done)
    {
        done(setFrames(moves));
    }
};

} // namespace vantrel::core
