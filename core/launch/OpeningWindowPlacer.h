#pragma once

#include "core/common/MainQueue.h"
#include "core/records/DisplayInfo.h"
#include "core/records/Workspace.h"
#include "core/windows/WindowBackend.h"
#include "core/windows/WindowWatch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {

// Places the windows that open after a layout was chosen: applications started at login one by
// one, or by the user later. While it follows a layout, a window of one of the layout's
// applications that was not there before goes to the frame of the layout's entry it pairs with
// (as an apply pairs them: the earliest unclaimed entry of its application, an exact title
// preferred), as soon as the window watch reports it. The windows open when it started following,
// and every window once placed, are never moved again: what the user moves stays where it is.
class OpeningWindowPlacer {
public:
    struct Timing {
        double minimumGap = 0.05; // seconds between two looks: a dragged window reports often
        int movesPerWindow = 3;   // an application that keeps placing its new window itself wins
        // A window found in place is looked at again after this many seconds, and after twice as
        // many: a client that commits a size it was asked for before ours (a tile's, on sway)
        // undoes the move late, with no report of it. A window found elsewhere then was moved by
        // the user and stays; one only of another size is moved again.
        double confirmAfter = 0.3;
        int confirmations = 2;
    };

    OpeningWindowPlacer(WindowBackend& backend, WindowWatch& watch, MainQueue& queue, DisplaysProvider displays);
    OpeningWindowPlacer(WindowBackend& backend, WindowWatch& watch, MainQueue& queue, DisplaysProvider displays,
                        Timing timing);
    ~OpeningWindowPlacer();
    OpeningWindowPlacer(const OpeningWindowPlacer&) = delete;
    OpeningWindowPlacer& operator=(const OpeningWindowPlacer&) = delete;

    // Follows `workspace` from now on; nothing stops following. Following the same layout again
    // (the same name, entries and displays) goes on as before.
    void follow(const std::optional<Workspace>& workspace);
    const std::optional<Workspace>& followed() const { return followed_; }
    // Windows placed since the layout was first followed.
    std::int64_t placed() const { return placed_; }

    // The layout to follow for the connected displays: of the layouts for those displays that
    // ask for it, the one applied last when it is one of them, else the first.
    static std::optional<std::size_t> choose(const std::vector<Workspace>& workspaces,
                                             const std::vector<std::string>& connectedSignature,
                                             const std::optional<std::string>& appliedLast);

    // Looks at the windows on a later turn of the queue (the watch does this by itself).
    void windowsChanged();

private:
    void look();

    WindowBackend& backend_;
    WindowWatch& watch_;
    MainQueue& queue_;
    DisplaysProvider displays_;
    Timing timing_;
    std::optional<Workspace> followed_;
    // Handles of the windows seen since following began; empty until the first look.
    std::optional<std::set<std::string>> seen_;
    struct Opening {
        int moves = 0;
        int inPlaceLooks = 0; // looks in a row that found it in place
    };
    // Windows that opened and are not placed yet, by handle.
    std::map<std::string, Opening> opening_;
    std::int64_t placed_ = 0;
    bool lookQueued_ = false;
    bool moving_ = false;
    MainQueue::Cancel queuedLook_;
    // Work on the queue holds this weakly: once the placer or its layout went, late work finds it gone.
    std::shared_ptr<bool> alive_;
};

} // namespace vantrel::core
