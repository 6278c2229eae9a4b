/*
 * Runs the scripted backend. Applications sit in a list and each holds its windows in a list, so
 * references stay valid. A window's identity is its serial, not its position. Each listing
 * rebuilds `cache_`, mapping listing ids to serials, and `setFrames`, `restack` and deferred moves
 * resolve ids only through that cache. Each backend call ends with `record`, which appends to the
 * combined log, the kind log and that kind's own log.
 */
#include "tests/fakes/ScriptedWindowBackend.h"

#include <algorithm>
#include <iterator>

namespace vantrel::fakes {

ScriptedWindowBackend::App::App(ScriptedWindowBackend& backend, std::optional<std::int32_t> pid,
                                std::string idPrefix, std::string bundleID, std::string name)
    : backend_(&backend)
    , pid_(pid)
    , idPrefix_(std::move(idPrefix))
    , bundleID_(std::move(bundleID))
    , name_(std::move(name))
{
}

ScriptedWindowBackend::Window& ScriptedWindowBackend::App::addWindow(std::string title, core::Rect frame,
                                                                     WindowOptions options)
{
    Window& window = windows_.emplace_back();
    window.title = std::move(title);
    window.frame = frame;
    // The default desktop is read when the window is added, so a later `setCurrentDesktop` leaves
    // it where it was.
    window.desktop = options.desktop.value_or(backend_->currentDesktop_);
    window.options = options;
    // Serials are never reused, even after the window is removed, so a stale cache entry resolves
    // to nothing.
    window.serial_ = backend_->nextSerial_++;
    return window;
}

void ScriptedWindowBackend::App::removeWindow(const Window& window)
{
    // Matching is by address, so two windows with equal fields stay distinct. Removing a window
    // shifts the positions, and therefore the ids, of every later window of the application.
    windows_.remove_if([&](const Window& w) { return &w == &window; });
}

ScriptedWindowBackend::Window& ScriptedWindowBackend::App::window(std::size_t position)
{
    // `position` must be below `windowCount()`.
    return *std::next(windows_.begin(), static_cast<std::ptrdiff_t>(position));
}

std::string ScriptedWindowBackend::App::idOf(std::size_t position) const
{
    return idPrefix_ + ":" + std::to_string(position);
}

ScriptedWindowBackend::App& ScriptedWindowBackend::addApp(std::int32_t pid, std::string bundleID,
                                                          std::string name)
{
    // The pid doubles as the id prefix: pid 412 gives windows "412:0", "412:1" and so on.
    apps_.push_back(App(*this, pid, std::to_string(pid), std::move(bundleID), std::move(name)));
    return apps_.back();
}

ScriptedWindowBackend::App& ScriptedWindowBackend::addAppWithoutPid(std::string idPrefix,
                                                                    std::string bundleID,
                                                                    std::string name)
{
    apps_.push_back(App(*this, std::nullopt, std::move(idPrefix), std::move(bundleID), std::move(name)));
    return apps_.back();
}

void ScriptedWindowBackend::removeApp(const App& app)
{
    apps_.remove_if([&](const App& a) { return &a == &app; });
}

ScriptedWindowBackend::App* ScriptedWindowBackend::app(std::int32_t pid)
{
    // An application added without a pid has an empty `pid_`, which never compares equal to a pid.
    for (App& a : apps_) {
        if (a.pid_ == pid)
            return &a;
    }
    return nullptr;
}

ScriptedWindowBackend::Window* ScriptedWindowBackend::findWindow(const std::string& id)
{
    for (App& a : apps_) {
        std::size_t position = 0;
        for (Window& w : a.windows_) {
            // Positions count every window, listable or not, as in `liveWindows`. A minimized
            // window is therefore still returned here even though a listing would skip it.
            if (a.idOf(position++) == id)
                return &w;
        }
    }
    return nullptr;
}

ScriptedWindowBackend::Window* ScriptedWindowBackend::windowBySerial(std::uint64_t serial)
{
    for (App& a : apps_) {
        for (Window& w : a.windows_) {
            if (w.serial_ == serial)
                return &w;
        }
    }
    return nullptr;
}

bool ScriptedWindowBackend::isListable(const Window& window)
{
    return window.options.standard && !window.options.minimized && !window.options.unreadable;
}

core::PermissionState ScriptedWindowBackend::permission(bool prompt)
{
    const core::PermissionState state = permission_;
    if (prompt && state == core::PermissionState::needsAccessibility) {
        ++promptsShown_;
        // The call does not wait for the user: a grant shows only in later calls.
        if (promptResponse_ == PromptResponse::grantsLater)
            permission_ = core::PermissionState::ready;
    }
    record(CallKind::permission, permissionCalls_, PermissionCall{prompt, state});
    return state;
}

std::vector<core::LiveWindow> ScriptedWindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    // The cache is cleared before the permission check, so a listing without permission, or after
    // the loss, makes every earlier id unusable for moves and restacking.
    cache_.clear();
    std::vector<core::LiveWindow> listing;
    if (permission_ == core::PermissionState::ready && !lost_) {
        for (const App& a : apps_) {
            if (onlyBundleIDs && onlyBundleIDs->count(a.bundleID_) == 0)
                continue;
            // The position advances before the listability check. If an application's first window
            // is minimized, its second window is listed as "…:1".
            std::size_t position = 0;
            for (const Window& w : a.windows_) {
                const std::string id = a.idOf(position++);
                if (!isListable(w))
                    continue;
                cache_[id] = w.serial_;
                core::LiveWindow live{id, a.bundleID_, a.name_, w.title, w.frame};
                // Without reported states, a listing leaves the state and stacking at their
                // defaults.
                if (reportsStates_) {
                    live.state = w.state;
                    live.state.desktop = static_cast<std::uint32_t>(w.desktop);
                    live.stacking = w.stacking;
                }
                live.handle = std::to_string(w.serial_);
                listing.push_back(std::move(live));
            }
        }
    }
    // An empty listing is recorded too, together with the filter it was asked with.
    record(CallKind::liveWindows, listings_, ListingCall{onlyBundleIDs, listing});
    return listing;
}

core::MoveReport ScriptedWindowBackend::setFrames(const std::vector<core::WindowMove>& moves)
{
    core::MoveReport report;
    // The loss is reported even for a batch with no moves, or one whose ids are all stale.
    report.windowSystemLost = lost_;
    for (const core::WindowMove& move : moves) {
        const auto cached = cache_.find(move.window.id);
        // Ids absent from the latest listing count neither as moved nor as not placed.
        if (cached == cache_.end())
            continue;
        Window* w = windowBySerial(cached->second);
        if (lost_ || permission_ != core::PermissionState::ready || !w || w->refusesEverything()) {
            ++report.notPlaced;
            continue;
        }
        const core::Rect before = w->frame;
        if (!w->options.refusesMove) {
            w->frame.x = move.frame.x;
            w->frame.y = move.frame.y;
        }
        if (!w->options.refusesResize) {
            // The minimum size clamps the target. A target 200 wide with `minWidth` 300 ends 300
            // wide, so the window may count as moved and also as not placed.
            w->frame.width = std::max(move.frame.width, w->options.minWidth);
            w->frame.height = std::max(move.frame.height, w->options.minHeight);
        }
        // Moving brings a window onto the current desktop, or the one its target state names.
        w->desktop = move.state.desktop && reportsStates_ ? static_cast<int>(*move.state.desktop) : currentDesktop_;
        w->state.maximizedHorizontally = move.state.maximizedHorizontally.value_or(false);
        w->state.maximizedVertically = move.state.maximizedVertically.value_or(false);
        w->state.fullscreen = move.state.fullscreen.value_or(false);
        ++w->acceptedMoves;
        // A window whose frame already equals its target counts as neither moved nor not placed,
        // yet its `acceptedMoves` still grows.
        if (w->frame != before)
            ++report.moved;
        if (w->frame != move.frame)
            ++report.notPlaced;
    }
    totalMoved_ += report.moved;
    record(CallKind::setFrames, setFramesCalls_, SetFramesCall{moves, report});
    return report;
}

void ScriptedWindowBackend::restack(const std::vector<std::string>& bottomToTop)
{
    // `top` ends one above the highest stacking, and a window without a stacking counts as 0. With
    // stackings 3 and none, the restacked windows take 4, 5, … in the order given.
    std::uint32_t top = 0;
    for (App& a : apps_) {
        for (Window& w : a.windows_)
            top = std::max(top, w.stacking.value_or(0) + 1);
    }
    for (const std::string& id : bottomToTop) {
        const auto cached = cache_.find(id);
        // Stale ids and a lost window system skip a window without using up a stacking slot. The
        // call is still recorded.
        if (cached == cache_.end() || lost_)
            continue;
        if (Window* w = windowBySerial(cached->second))
            w->stacking = top++;
    }
    record(CallKind::restack, restackCalls_, RestackCall{bottomToTop});
}

void ScriptedWindowBackend::setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done)
{
    // Without deferral, `done` runs before `setFramesAsync` returns.
    if (!deferMoves_) {
        done(setFrames(moves));
        return;
    }
    inFlight_.emplace_back(moves, std::move(done));
}

bool ScriptedWindowBackend::completeMoves()
{
    if (inFlight_.empty())
        return false;
    // Batches finish oldest first. Ids resolve against the cache at completion time, so a listing
    // made in between decides which windows the batch reaches.
    auto [moves, done] = std::move(inFlight_.front());
    inFlight_.pop_front();
    done(setFrames(moves));
    return true;
}

std::optional<std::vector<core::OnScreenWindow>> ScriptedWindowBackend::onScreenWindows()
{
    std::optional<std::vector<core::OnScreenWindow>> result;
    if (onScreenAvailable_) {
        result.emplace();
        for (const App& a : apps_) {
            // Applications without a pid cannot appear, since each entry carries a pid.
            if (!a.pid_)
                continue;
            for (const Window& w : a.windows_) {
                if (isListable(w) && w.desktop == currentDesktop_)
                    result->push_back(core::OnScreenWindow{*a.pid_, w.frame});
            }
        }
    }
    record(CallKind::onScreenWindows, onScreenCalls_, OnScreenCall{result});
    return result;
}

core::OnScreenProvider ScriptedWindowBackend::onScreenProvider()
{
    // The callable captures `this`, so it must not be used after the backend is destroyed.
    return [this] { return onScreenWindows(); };
}

template <typename T>
void ScriptedWindowBackend::record(CallKind kind, std::vector<T>& ofKind, T call)
{
    // All three logs grow together, so `calls()` and `callKinds()` line up index for index.
    callKinds_.push_back(kind);
    ofKind.push_back(call);
    calls_.emplace_back(std::in_place_type<T>, std::move(call));
}

void ScriptedWindowBackend::clearCalls()
{
    // `totalMoved_`, `promptsShown_` and each window's `acceptedMoves` survive the clearing.
    calls_.clear();
    callKinds_.clear();
    permissionCalls_.clear();
    listings_.clear();
    onScreenCalls_.clear();
    setFramesCalls_.clear();
    restackCalls_.clear();
}

} // namespace vantrel::fakes
