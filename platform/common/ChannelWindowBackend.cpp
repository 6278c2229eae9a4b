/*
 * Lists and moves windows by sending JSON ops (list, move, frames, restack) over a compositor
 * channel to a piece inside the compositor. read turns a list reply into LiveWindows with
 * "pid:position" ids and fills windows_, which maps them to the piece's own window ids, so moves
 * and restacks reach only windows of the latest listing. startRun builds one move request and a
 * Run, and settle seeds a FrameSettling from the piece's answer. Frames are then read back until
 * settling finishes: in a blocking loop in setFrames, or through chained request callbacks in
 * setFramesAsync.
 */
#include "platform/common/ChannelWindowBackend.h"

#include "platform/common/DesktopEntries.h"
#include "platform/common/FrameSettling.h"

#include <unistd.h>

#include <cmath>
#include <limits>

namespace vantrel::platform {
namespace {

using Json = CompositorChannel::Json;
using Clock = CompositorChannel::Clock;

// How often the frames of a batch are read back while they settle.
constexpr std::chrono::milliseconds pollInterval{20};
// How often a missing compositor piece may be looked for again while the permission is polled.
constexpr std::chrono::seconds reopenInterval{3};

// All four keys must hold JSON numbers; if any is missing or not a number, the result is nothing
// rather than a partial rectangle.
std::optional<core::Rect> rectOf(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!value.contains(key) || !value[key].is_number())
            return std::nullopt;
    }
    return core::Rect{value["x"].get<double>(), value["y"].get<double>(), value["width"].get<double>(),
                      value["height"].get<double>()};
}

// Gives an empty string for a missing key or a value that is not a string, so callers treat empty
// and absent alike.
std::string textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// False unless the key holds JSON true; a missing key or a value of another type reads as false.
bool flagOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<bool> optionalFlag(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? std::optional<bool>(it->get<bool>()) : std::nullopt;
}

// The state the piece reports; what it leaves out (an older piece) stays unknown. A desktop of
// -1 is every desktop.
core::WindowState stateOf(const Json& window)
{
    core::WindowState state;
    state.maximizedHorizontally = optionalFlag(window, "maximizedHorizontally");
    state.maximizedVertically = optionalFlag(window, "maximizedVertically");
    // A piece that reports the axes also restores the states; an older one only releases them.
    if (state.maximizedHorizontally || state.maximizedVertically)
        state.fullscreen = optionalFlag(window, "fullScreen");
    // Any other integer, including a negative other than -1 or a value from allDesktops upward,
    // leaves the desktop unknown.
    if (const auto it = window.find("desktop"); it != window.end() && it->is_number_integer()) {
        const auto desktop = it->get<std::int64_t>();
        if (desktop == -1)
            state.desktop = core::WindowState::allDesktops;
        else if (desktop >= 0 && desktop < core::WindowState::allDesktops)
            state.desktop = static_cast<std::uint32_t>(desktop);
    }
    if (const auto it = window.find("activity"); it != window.end() && it->is_string())
        state.activity = it->get<std::string>();
    return state;
}

// What a move asks of the window's state, for the piece: only what the layout saved.
Json stateRequest(const core::WindowState& state)
{
    // Only known fields are written, so a state that is entirely unknown gives an empty object,
    // which startRun leaves out of the request.
    Json request = Json::object();
    if (state.maximizedHorizontally)
        request["maximizedHorizontally"] = *state.maximizedHorizontally;
    if (state.maximizedVertically)
        request["maximizedVertically"] = *state.maximizedVertically;
    if (state.fullscreen)
        request["fullScreen"] = *state.fullscreen;
    // allDesktops goes back to the piece as -1, the same encoding that stateOf reads.
    if (state.desktop)
        request["desktop"] = *state.desktop == core::WindowState::allDesktops ? -1 : std::int64_t{*state.desktop};
    if (state.activity)
        request["activity"] = *state.activity;
    return request;
}

} // namespace

// One batch of moves, held by shared pointer across the callbacks of an asynchronous run. released
// is set when any window needs release or is to fill an axis, and it is passed on to
// FrameSettling.
struct ChannelWindowBackend::Run {
    Json request; // the move request
    std::vector<FrameSettling::Window> windows;
    bool released = false;
    std::optional<FrameSettling> settling; // from the piece's answer to the request
    core::MovesDone done;
};

// When asyncMoves is false, the Async entry points fall back to the blocking calls.
ChannelWindowBackend::ChannelWindowBackend(CompositorChannel& channel, bool asyncMoves)
    : channel_(channel)
    , asyncMoves_(asyncMoves)
{
}

// Pending callbacks hold alive_ only through a weak pointer; once this object and alive_ are gone,
// their lock fails and they return without touching it.
ChannelWindowBackend::~ChannelWindowBackend()
{
    *alive_ = false;
}

core::PermissionState ChannelWindowBackend::permission(bool prompt)
{
    if (!channel_.isOpen()) {
        const auto now = Clock::now();
        // A closed channel is reopened on every prompting call, but otherwise at most once per
        // reopenInterval: with calls every second after an attempt at t, the next attempts come at
        // t+3 s and t+6 s.
        if (prompt || now - lastOpenAttempt_ >= reopenInterval) {
            lastOpenAttempt_ = now;
            channel_.open();
        }
    }
    // Ready means only that the channel is open after that attempt; any closed channel is reported
    // as needsAccessibility.
    return channel_.isOpen() ? core::PermissionState::ready : core::PermissionState::needsAccessibility;
}

std::optional<ChannelWindowBackend::Snapshot> ChannelWindowBackend::read(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    // The cache is cleared before any early return, so after a failed listing no move or restack
    // finds a window.
    windows_.clear();
    onScreenOfListing_.reset();
    if (!channel_.isOpen())
        return std::nullopt;
    auto reply = channel_.call({{"op", "list"}});
    if (!reply) // the piece was lost (the compositor restarted, or it was unloaded): asked again
        reply = channel_.call({{"op", "list"}});
    if (!reply || !reply->contains("windows") || !(*reply)["windows"].is_array())
        return std::nullopt;
    if (const auto version = reply->find("kwin"); version != reply->end() && version->is_number_integer())
        compositorVersion_ = version->get<int>();
    // A reply that leaves out the desktop or the activity resets it to nothing, which makes
    // goesOutOfSight false, while the version keeps its earlier value.
    const auto desktop = reply->find("currentDesktop");
    currentDesktop_ = desktop != reply->end() && desktop->is_number_unsigned()
        ? std::optional<std::uint32_t>(desktop->get<std::uint32_t>()) : std::nullopt;
    const auto activity = reply->find("currentActivity");
    currentActivity_ = activity != reply->end() && activity->is_string()
        ? std::optional<std::string>(activity->get<std::string>()) : std::nullopt;

    // Applications in the order of their first window; each keeps its windows in list order.
    struct Application {
        std::string idPrefix;
        std::vector<const Json*> windows;
    };
    std::vector<Application> applications;
    std::map<std::string, std::size_t> byKey;
    // Windows of this process are neither listed nor counted as on-screen.
    const int ownPid = static_cast<int>(::getpid());
    for (const Json& window : (*reply)["windows"]) {
        if (!window.is_object() || textOf(window, "id").empty() || !rectOf(window.value("frame", Json())))
            continue;
        const int pid = window.value("pid", Json()).is_number_integer() ? window["pid"].get<int>() : 0;
        if (pid == ownPid)
            continue;
        // Without a pid the window is an application of its own, with an id that carries none.
        const std::string prefix = pid > 0 ? std::to_string(pid) : textOf(window, "id");
        // Grouping by prefix keeps each process's windows together, in the order each process
        // first appears: windows of pids 7, 9, 7 give application 7 with two windows, then
        // application 9.
        const auto [it, added] = byKey.emplace(prefix, applications.size());
        if (added)
            applications.push_back({prefix, {}});
        applications[it->second].windows.push_back(&window);
    }

    Snapshot snapshot;
    for (const Application& application : applications) {
        // position counts every window of the group, including those skipped below, so an id does
        // not depend on the filter: in a group of a minimised window and a normal one, the normal
        // one is always position 1.
        for (std::size_t position = 0; position < application.windows.size(); ++position) {
            const Json& w = *application.windows[position];
            std::string appId = textOf(w, "appId");
            const std::string resourceClass = textOf(w, "resourceClass");
            if (appId.empty())
                appId = resourceClass;
            if (appId.empty() || flagOf(w, "minimized"))
                continue;
            const core::Rect frame = *rectOf(w["frame"]);
            const bool onCurrent = flagOf(w, "onCurrentDesktop");
            const int pid = w["pid"].is_number_integer() ? w["pid"].get<int>() : 0;
            // Windows are collected for pairing before the filter, so the on-screen list also
            // covers applications that the listing leaves out.
            if (onCurrent && pid > 0)
                snapshot.onScreen.push_back({pid, frame});
            auto listedId = core::listedBundleID(onlyBundleIDs, appId);
            if (!listedId)
                continue;
            appId = std::move(*listedId);
            std::string id = application.idPrefix + ":" + std::to_string(position);
            // The cache keeps the piece's own id and whether the window needs release (maximised,
            // fullscreen, or not on the current desktop); startRun folds this into the run's
            // released flag.
            windows_[id] = {textOf(w, "id"), flagOf(w, "maximized") || flagOf(w, "fullScreen") || !onCurrent};
            // A name may cost a reading of every desktop entry; an apply (a filtered listing)
            // has no use for it.
            std::string name;
            if (!onlyBundleIDs)
                name = DesktopEntries::applicationName(appId).value_or(resourceClass.empty() ? appId : resourceClass);
            snapshot.windows.push_back({std::move(id), appId, std::move(name), textOf(w, "title"), frame});
            core::LiveWindow& live = snapshot.windows.back();
            live.handle = textOf(w, "id");
            live.state = stateOf(w);
            if (const auto it = w.find("stacking"); it != w.end() && it->is_number_unsigned()
                && it->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
                live.stacking = it->get<std::uint32_t>();
        }
    }
    // Kept for takeOnScreenOfLatestListing; startRun and restackRequest reset it before windows
    // move or restack.
    onScreenOfListing_ = snapshot.onScreen;
    return snapshot;
}

std::vector<core::LiveWindow> ChannelWindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    // An empty limit lists nothing without asking the piece, but still clears the cache so that no
    // window of an earlier listing can be moved.
    if (onlyBundleIDs && onlyBundleIDs->empty()) {
        windows_.clear();
        onScreenOfListing_.reset();
        return {};
    }
    auto snapshot = read(onlyBundleIDs);
    return snapshot ? std::move(snapshot->windows) : std::vector<core::LiveWindow>{};
}

std::optional<ChannelWindowBackend::Snapshot> ChannelWindowBackend::snapshot()
{
    return read(std::nullopt);
}

std::optional<std::vector<core::OnScreenWindow>> ChannelWindowBackend::onScreenWindows()
{
    // Read without replacing the window cache that a following move relies on.
    if (!channel_.isOpen())
        return std::nullopt;
    const auto reply = channel_.call({{"op", "list"}});
    if (!reply || !reply->contains("windows") || !(*reply)["windows"].is_array())
        return std::nullopt;
    std::vector<core::OnScreenWindow> onScreen;
    for (const Json& w : (*reply)["windows"]) {
        // Unlike read, this keeps windows of this process and windows without an id or app id, as
        // long as they have a frame and a positive pid.
        if (!w.is_object() || !flagOf(w, "onCurrentDesktop") || flagOf(w, "minimized"))
            continue;
        const auto frame = rectOf(w.value("frame", Json()));
        const int pid = w.value("pid", Json()).is_number_integer() ? w["pid"].get<int>() : 0;
        if (frame && pid > 0)
            onScreen.push_back({pid, *frame});
    }
    return onScreen;
}

std::optional<std::vector<core::OnScreenWindow>> ChannelWindowBackend::takeOnScreenOfLatestListing()
{
    // Hands the list out once; a second call without a new listing gets nothing.
    return std::exchange(onScreenOfListing_, std::nullopt);
}

namespace {

// No answer from the piece: the compositor or its piece went away, and the moves it had not reported are
// not known to have happened.
core::MoveReport lostReport(std::size_t windows)
{
    // Every move of the batch counts as not placed, since none was confirmed.
    return {.notPlaced = static_cast<std::int64_t>(windows), .windowSystemLost = true};
}

} // namespace

std::shared_ptr<ChannelWindowBackend::Run> ChannelWindowBackend::startRun(const std::vector<core::WindowMove>& moves)
{
    onScreenOfListing_.reset(); // windows are about to move
    auto run = std::make_shared<Run>();
    Json list = Json::array();
    for (const core::WindowMove& move : moves) {
        const core::Rect& f = move.frame;
        // A target that is not a number cannot be asked for; such a pair is not counted.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width) || !std::isfinite(f.height))
            continue;
        // A window missing from the latest listing is dropped here and counted in neither number
        // of the report.
        const auto it = windows_.find(move.window.id);
        if (it == windows_.end())
            continue;
        // Compositors place whole pixels.
        const core::Rect target{std::round(f.x), std::round(f.y), std::round(f.width), std::round(f.height)};
        // A window to be maximised or fullscreen is first given its restored frame.
        const core::Rect at = move.state.restoredFrameIn(target, move.window.frame);
        Json request = {{"id", it->second.kwinId}, {"x", at.x}, {"y", at.y}, {"width", at.width}, {"height", at.height}};
        if (Json state = stateRequest(move.state); !state.empty())
            request["state"] = std::move(state);
        list.push_back(std::move(request));
        const bool fillsX = move.state.fillsHorizontally();
        const bool fillsY = move.state.fillsVertically();
        // On a filling axis, settling waits for the filled target, since the compositor grows the
        // window past the restored frame that was sent; otherwise it waits for that restored
        // frame.
        run->windows.push_back({it->second.kwinId, move.window.frame, fillsX || fillsY ? target : at, fillsX, fillsY,
                                goesOutOfSight(move.state)});
        run->released = run->released || it->second.needsRelease || fillsX || fillsY;
    }
    // With nothing to send, setFrames reports an empty MoveReport and the async path posts one.
    if (run->windows.empty())
        return nullptr;
    run->request = Json{{"op", "move"}, {"moves", std::move(list)}};
    return run;
}

core::MoveReport ChannelWindowBackend::setFrames(const std::vector<core::WindowMove>& moves)
{
    // Blocks: it sends the moves, then reads the pending frames back about every pollInterval
    // until FrameSettling is finished, dispatching channel events while it waits.
    const auto run = startRun(moves);
    if (!run)
        return {};
    const auto reply = channel_.call(run->request);
    // With no answer to the move itself, the whole batch is reported lost.
    if (!reply)
        return lostReport(run->windows.size());
    settle(*run, *reply);
    FrameSettling& settling = *run->settling;
    while (!settling.finished(Clock::now())) {
        const auto frames = channel_.call({{"op", "frames"}, {"ids", settling.pending(Clock::now())}});
        if (!frames)
            break; // the piece is gone: what was seen so far counts
        observe(settling, *frames);
        const auto until = Clock::now() + pollInterval;
        // If the channel closes, the wait ends at once and the next frames call decides whether to
        // stop.
        while (channel_.isOpen() && Clock::now() < until)
            channel_.waitAndDispatch(until);
    }
    return settling.report();
}

void ChannelWindowBackend::setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done)
{
    // Without async moves, done runs before this call returns, as the interface allows.
    if (!asyncMoves_)
        return done(setFrames(moves));
    const auto run = startRun(moves);
    if (!run) {
        // Even an empty batch reports through the queue, so done does not run inside this call.
        channel_.queue().post([done] { done({}); });
        return;
    }
    run->done = std::move(done);
    // The Run, captured by shared pointer, lives as long as the chain of callbacks; alive guards
    // every use of this.
    channel_.request(run->request, [this, run, alive = std::weak_ptr<bool>(alive_)](std::optional<Json> reply) {
        if (!alive.lock())
            return;
        if (!reply)
            return run->done(lostReport(run->windows.size()));
        settle(*run, *reply);
        poll(run);
    });
}

// A desktop or activity counts as elsewhere only when both the target and the current one are
// known and differ: a target desktop 2 while desktop 1 is current gives true, while allDesktops or
// an empty activity never does.
bool ChannelWindowBackend::goesOutOfSight(const core::WindowState& state) const
{
    const bool otherDesktop = state.desktop && *state.desktop != core::WindowState::allDesktops && currentDesktop_
        && *state.desktop != *currentDesktop_;
    const bool otherActivity = state.activity && !state.activity->empty() && currentActivity_
        && *state.activity != *currentActivity_;
    return otherDesktop || otherActivity;
}

std::optional<CompositorChannel::Json> ChannelWindowBackend::restackRequest(const std::vector<std::string>& bottomToTop)
{
    Json ids = Json::array();
    for (const std::string& id : bottomToTop) {
        if (const auto it = windows_.find(id); it != windows_.end())
            ids.push_back(it->second.kwinId);
    }
    // Fewer than two known windows have no order to set, so nothing is sent and the on-screen list
    // is kept.
    if (ids.size() < 2)
        return std::nullopt;
    onScreenOfListing_.reset(); // the stacking is about to change
    return Json{{"op", "restack"}, {"ids", std::move(ids)}};
}

// The piece restacks at once, inside the compositor: its answer means done.
void ChannelWindowBackend::restack(const std::vector<std::string>& bottomToTop)
{
    if (const auto request = restackRequest(bottomToTop))
        channel_.call(*request);
}

void ChannelWindowBackend::restackAsync(const std::vector<std::string>& bottomToTop, std::function<void()> done)
{
    const auto request = restackRequest(bottomToTop);
    // Without async moves, or with nothing to send, done runs before this call returns; in the
    // first case any request is still sent, blocking.
    if (!asyncMoves_ || !request) {
        if (request)
            channel_.call(*request);
        return done();
    }
    // Handed on through the queue: the answer arrives inside the bus's dispatch, which what
    // follows (a listing for the undo) must not enter again.
    channel_.request(*request, [&queue = channel_.queue(), done = std::move(done)](const std::optional<Json>&) {
        // The answer is ignored: done is queued once the request completes, whatever its outcome.
        queue.post(done);
    });
}

// One step of the asynchronous read-back: it reports once settling is finished, otherwise asks for
// the pending frames. The next step is scheduled pollInterval after that answer, so steps never
// overlap.
void ChannelWindowBackend::poll(const std::shared_ptr<Run>& run)
{
    FrameSettling& settling = *run->settling;
    if (settling.finished(Clock::now()))
        return run->done(settling.report());
    channel_.request({{"op", "frames"}, {"ids", settling.pending(Clock::now())}},
                     [this, run, alive = std::weak_ptr<bool>(alive_)](std::optional<Json> frames) {
                         if (!alive.lock())
                             return;
                         // A lost piece ends the run with what was observed so far, like the break
                         // in setFrames.
                         if (!frames)
                             return run->done(run->settling->report());
                         observe(*run->settling, *frames);
                         channel_.queue().postAfter(std::chrono::duration<double>(pollInterval).count(),
                                                    [this, run, alive] {
                                                        if (alive.lock())
                                                            poll(run);
                                                    });
                     });
}

void ChannelWindowBackend::settle(Run& run, const Json& reply)
{
    const auto now = Clock::now();
    std::vector<FrameSettling::Window> found;
    // A missing or malformed moved list counts as nothing found, so every window of the run is
    // left out of settling.
    const Json& moved = reply.contains("moved") && reply["moved"].is_array() ? reply["moved"] : Json::array();
    for (FrameSettling::Window& window : run.windows) {
        for (const Json& entry : moved) {
            if (!entry.is_object() || textOf(entry, "id") != window.id || !flagOf(entry, "found"))
                continue;
            // Where the window stood when the piece moved it, which may differ from the listing.
            if (const auto before = rectOf(entry.value("before", Json())))
                window.before = *before;
            found.push_back(window);
            break;
        }
    }
    // All found windows share one start time and the run's released flag.
    run.settling.emplace(std::move(found), now, run.released);
}

void ChannelWindowBackend::observe(FrameSettling& settling, const Json& reply)
{
    const auto now = Clock::now();
    const Json& frames = reply.contains("frames") && reply["frames"].is_object() ? reply["frames"] : Json::object();
    for (const std::string& id : settling.pending(now)) {
        const auto it = frames.find(id);
        // A pending window missing from the answer, or given a malformed frame, is observed as
        // nothing at this time.
        settling.observe(id, it != frames.end() ? rectOf(*it) : std::nullopt, now);
    }
}

} // namespace vantrel::platform
