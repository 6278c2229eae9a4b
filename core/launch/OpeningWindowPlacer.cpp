/*
 * Places windows that open while a layout is followed, pairing them with entries the way apply
 * does. follow resets state and starts the watch, and the first look only records the handles
 * already open. Later looks, posted by windowsChanged once per burst after minimumGap, move each
 * newly seen window toward its entry. A window stays in opening_ until it stands in place on
 * several consecutive looks, has been moved too often, is moved elsewhere by someone else, or
 * closes. alive_ is replaced on each reset, so callbacks posted earlier then do nothing.
 */
#include "core/launch/OpeningWindowPlacer.h"

#include "core/engine/WindowEngine.h"
#include "core/records/DisplaySignature.h"
#include "core/text/Text.h"

#include <algorithm>

namespace vantrel::core {

OpeningWindowPlacer::OpeningWindowPlacer(WindowBackend& backend, WindowWatch& watch, MainQueue& queue,
                                         DisplaysProvider displays)
    : OpeningWindowPlacer(backend, watch, queue, std::move(displays), Timing{})
{
}

OpeningWindowPlacer::OpeningWindowPlacer(WindowBackend& backend, WindowWatch& watch, MainQueue& queue,
                                         DisplaysProvider displays, Timing timing)
    : backend_(backend)
    , watch_(watch)
    , queue_(queue)
    , displays_(std::move(displays))
    , timing_(timing)
{
}

OpeningWindowPlacer::~OpeningWindowPlacer()
{
    // When a layout is followed, this stops the watch, cancels a queued look and invalidates
    // pending callbacks before the members go away.
    follow(std::nullopt);
}

// Only layouts marked for opening windows and saved for the connected displays qualify; the one
// named like the last applied layout wins, else the first qualifying one in list order, else
// nothing.
std::optional<std::size_t> OpeningWindowPlacer::choose(const std::vector<Workspace>& workspaces,
                                                       const std::vector<std::string>& connectedSignature,
                                                       const std::optional<std::string>& appliedLast)
{
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < workspaces.size(); ++i) {
        const Workspace& workspace = workspaces[i];
        if (!workspace.placeOpeningWindows || !sameSignature(workspace.displaySignature, connectedSignature))
            continue;
        if (appliedLast && text::canonicallyEqual(workspace.name, *appliedLast))
            return i;
        if (!first)
            first = i;
    }
    return first;
}

void OpeningWindowPlacer::follow(const std::optional<Workspace>& workspace)
{
    // An identical layout changes nothing, so following it again does not restart the watch.
    if (workspace == followed_)
        return;
    const bool wasFollowing = followed_.has_value();
    if (followed_ && workspace && text::canonicallyEqual(followed_->name, workspace->name)) {
        // The same layout saved again: its new entries count from now on, the windows seen stay seen.
        followed_ = workspace;
        return;
    }
    // A different layout, or none, drops the seen set so the next look takes a fresh snapshot, and
    // drops the tracked windows and pending work.
    followed_ = workspace;
    seen_.reset();
    opening_.clear();
    lookQueued_ = false;
    moving_ = false;
    if (queuedLook_)
        queuedLook_();
    queuedLook_ = nullptr;
    alive_ = std::make_shared<bool>(true);
    if (!followed_) {
        if (wasFollowing)
            watch_.stop();
        return;
    }
    // Watched first, then the windows open now taken in: none that opens in between is missed.
    watch_.start([this] { windowsChanged(); });
    look();
}

void OpeningWindowPlacer::windowsChanged()
{
    if (!followed_ || lookQueued_)
        return;
    // One look for a burst of changes, and not more often than the gap while a window is dragged.
    lookQueued_ = true;
    const std::weak_ptr<bool> alive = alive_;
    queuedLook_ = queue_.postAfter(timing_.minimumGap, [this, alive] {
        if (alive.expired())
            return;
        queuedLook_ = nullptr;
        lookQueued_ = false;
        if (!moving_)
            look();
    });
}

void OpeningWindowPlacer::look()
{
    const Workspace& workspace = *followed_;
    BundleIdSet bundles;
    for (const WindowEntry& entry : workspace.windows)
        bundles.insert(entry.bundleID);
    const std::vector<LiveWindow> live = bundles.empty() ? std::vector<LiveWindow>{} : backend_.liveWindows(bundles);

    // The first look after a reset only records what is already open; those windows are never
    // treated as opening.
    if (!seen_) {
        seen_.emplace();
        for (const LiveWindow& window : live)
            seen_->insert(window.handle);
        return;
    }
    for (const LiveWindow& window : live) {
        // Windows without a handle cannot be recognised across looks and are skipped; insert's
        // second tells a window never seen before.
        if (!window.handle.empty() && seen_->insert(window.handle).second)
            opening_.emplace(window.handle, Opening{});
    }
    // Windows that closed stop being tracked.
    std::erase_if(opening_, [&](const auto& opening) {
        return std::none_of(live.begin(), live.end(), [&](const LiveWindow& w) { return w.handle == opening.first; });
    });
    if (opening_.empty())
        return;

    std::set<std::string> everyId;
    for (const LiveWindow& window : live)
        everyId.insert(window.id);
    // Every pairing, the windows open before included: they hold their entries.
    const std::vector<WindowMove> pairs = WindowEngine::plan(workspace, live, displays_ ? displays_() : std::vector<DisplayInfo>{}, everyId);
    std::vector<WindowMove> moves;
    std::set<std::string> paired;
    std::optional<double> confirmIn;
    for (const WindowMove& pair : pairs) {
        const auto opening = opening_.find(pair.window.handle);
        if (opening == opening_.end())
            continue;
        paired.insert(pair.window.handle);
        Opening& window = opening->second;
        const Rect& now = pair.window.frame;
        if (WindowEngine::standsInPlace(pair)) {
            // The counter is compared before it increments: with confirmations 2, a window counts
            // as placed on its third consecutive in-place look, and the first two schedule looks
            // after confirmAfter and 2×confirmAfter.
            if (window.inPlaceLooks++ == timing_.confirmations) {
                ++placed_;
                opening_.erase(opening);
            } else {
                const double in = timing_.confirmAfter * window.inPlaceLooks;
                // Only the soonest confirmation is posted; that look re-examines every tracked
                // window.
                confirmIn = std::min(confirmIn.value_or(in), in);
            }
        } else if (window.moves >= timing_.movesPerWindow
                   || (window.inPlaceLooks > 0
                       && !WindowEngine::sameFrame({now.x, now.y, 0, 0}, {pair.frame.x, pair.frame.y, 0, 0}))) {
            opening_.erase(opening); // its application's own place, or the user's
        } else {
            // Moving again restarts the confirmation count, so a window must settle after its
            // latest move.
            window.inPlaceLooks = 0;
            ++window.moves;
            moves.push_back(pair);
        }
    }
    // A window beyond the layout's entries for its application is the user's to place.
    std::erase_if(opening_, [&](const auto& opening) { return paired.count(opening.first) == 0; });
    if (confirmIn) {
        const std::weak_ptr<bool> alive = alive_;
        // This timer is not kept for cancelling; after a reset it finds alive_ replaced and does
        // nothing.
        queue_.postAfter(*confirmIn, [this, alive] {
            if (!alive.expired())
                windowsChanged();
        });
    }
    if (moves.empty())
        return;
    // While moving_ is set, queued looks are skipped; the completion below clears it and asks for
    // a fresh look.
    moving_ = true;
    const std::weak_ptr<bool> alive = alive_;
    backend_.setFramesAsync(moves, [this, alive](const MoveReport&) {
        if (alive.expired())
            return;
        moving_ = false;
        windowsChanged(); // where the moves left the windows
    });
}

} // namespace vantrel::core
