#pragma once

#include "core/common/Rect.h"
#include "core/records/DisplayInfo.h"
#include "core/records/Workspace.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {

// What an apply came to.
struct ApplyReport {
    // Windows whose frame really changed (the window system took at least part of the move).
    std::int64_t moved = 0;
    // Windows that were to move and do not stand at their target (see MoveReport).
    std::int64_t notPlaced = 0;
    // Windows of the workspace that already stood at their target and were left alone.
    std::int64_t inPlace = 0;
    // Windows of the workspace's applications on other desktops, left there because only the
    // current desktop takes part.
    std::int64_t onOtherDesktops = 0;
    // The window system went away during the apply.
    bool windowSystemLost = false;

    friend bool operator==(const ApplyReport&, const ApplyReport&) = default;
};

using ApplyReportDone = std::function<void(const ApplyReport&)>;

// Hears each batch of moves of an apply just before the backend carries it out (the windows as
// listed, with their frames before the move).
using MovesSeen = std::function<void(const std::vector<WindowMove>&)>;

} // namespace vantrel::core

// Capturing a workspace from the live windows and putting live windows back where a workspace
// says. Stateless functions; every platform effect goes through the given backend and callbacks.
namespace vantrel::core::WindowEngine {

// Lists every window, keeps those of the current desktop unless `scope` is acrossDesktops (the
// on-screen callback is then not called), assigns each to a display and stamps the display
// signature. Never moves anything.
Workspace capture(std::string name, WindowBackend& backend, DesktopScope scope,
                  const OnScreenProvider& onScreen, const DisplaysProvider& displays);

// One entry per window that lies on a display (or, when it lies on none, belongs to the main
// display), in the order of `windows`; frames relative to the chosen display.
std::vector<WindowEntry> entries(const std::vector<LiveWindow>& windows,
                                 const std::vector<DisplayInfo>& displays);

// Pairs each live window, in order, with the earliest unclaimed entry of its application (an
// exact title match preferred) and computes its target. A window already in place is left out
// unless its id is in `alwaysMove`; its entry stays claimed either way. `inPlace`, when given,
// receives how many windows were left out for standing in place.
std::vector<WindowMove> plan(const Workspace& workspace, const std::vector<LiveWindow>& live,
                             const std::vector<DisplayInfo>& displays,
                             const std::set<std::string>& alwaysMove, std::size_t* inPlace = nullptr);

// True when the move's window already stands where the move asks: the same frame to the whole
// point (along an axis it is to fill, its middle within the filled extent), and the saved tiling
// place and state, where the layout has them.
bool standsInPlace(const WindowMove& move);

// The ids of the live windows whose entries saved a stacking place, in the saved order, bottom
// first; the windows are paired with entries as `plan` pairs them.
std::vector<std::string> stackingOrder(const Workspace& workspace, const std::vector<LiveWindow>& live);

// True when every window of `bottomToTop` has a stacking place in `live`, each above the one before.
bool inStackingOrder(const std::vector<std::string>& bottomToTop, const std::vector<LiveWindow>& live);

// True when the two frames agree once each value is rounded to the whole point.
bool sameFrame(const Rect& a, const Rect& b);

// `r` shrunk to fit and shifted to lie inside `into`.
Rect clamp(const Rect& r, const Rect& into);

// Lists the windows of the workspace's applications, filters them by desktop scope and moves
// them; reports what became of them. Waits for the backend's moves.
ApplyReport apply(const Workspace& workspace, WindowBackend& backend, DesktopScope scope,
                   const OnScreenProvider& onScreen, const DisplaysProvider& displays,
                   const MovesSeen& seen = nullptr);

// The same steps with the backend's moves carried out without waiting (`setFramesAsync`): the
// listings and callbacks run within the call and after each batch of moves, and `done` receives
// the report when the last batch has settled. The workspace is copied; the backend and the
// callbacks must outlive the run.
void applyAsync(const Workspace& workspace, WindowBackend& backend, DesktopScope scope,
                const OnScreenProvider& onScreen, const DisplaysProvider& displays, ApplyReportDone done,
                const MovesSeen& seen = nullptr);

} // namespace vantrel::core::WindowEngine
