#include "platform/x11/X11WindowBackend.h"

#include "platform/x11/ClientWindows.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/common/DesktopEntries.h"
#include "platform/x11/MoveBatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include <unistd.h>

namespace vantrel::x11 {
namespace {

bool contains(const std::vector<std::uint32_t>& list, xcb_atom_t atom)
{
    return std::find(list.begin(), list.end(), atom) != list.end();
}

std::string clientIdText(std::uint32_t clientId)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", clientId);
    return text;
}

} // namespace

X11WindowBackend::X11WindowBackend(Connection& connection, core::MainQueue* queue)
    : connection_(connection)
    , queue_(queue)
{
}

core::PermissionState X11WindowBackend::permission(bool /*prompt: X11 has nothing to ask*/)
{
    if (!connection_.isOpen())
        return core::PermissionState::needsAccessibility;
    // The supporting-WM check window names itself while the window manager runs; the root's
    // properties alone outlive a window manager that quit.
    xcb_connection_t* c = connection_.raw();
    const auto supportedCookie = xcb_get_property(c, 0, connection_.root(), connection_.atom(Atom::netSupported),
                                                  XCB_ATOM_ATOM, 0, 1u << 12);
    const auto checkCookie = xcb_get_property(c, 0, connection_.root(), connection_.atom(Atom::netSupportingWmCheck),
                                              XCB_ATOM_WINDOW, 0, 1);
    const auto supportedReply = connection_.collect<xcb_get_property_reply_t>(supportedCookie);
    const auto checkReply = connection_.collect<xcb_get_property_reply_t>(checkCookie);
    std::vector<std::uint32_t> supported;
    if (supportedReply && supportedReply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(supportedReply.get()));
        supported.assign(data, data + xcb_get_property_value_length(supportedReply.get()) / 4);
    }
    if (!checkReply || checkReply->format != 32 || xcb_get_property_value_length(checkReply.get()) < 4)
        return core::PermissionState::needsAccessibility;
    const xcb_window_t checkWindow = *static_cast<const xcb_window_t*>(xcb_get_property_value(checkReply.get()));
    const auto self = readCardinals(connection_, checkWindow, connection_.atom(Atom::netSupportingWmCheck));
    if (self.empty() || self.front() != checkWindow)
        return core::PermissionState::needsAccessibility;
    const bool ready = contains(supported, connection_.atom(Atom::netClientList))
        && contains(supported, connection_.atom(Atom::netMoveresizeWindow));
    return ready ? core::PermissionState::ready : core::PermissionState::needsAccessibility;
}

std::vector<core::LiveWindow> X11WindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    windows_.clear();
    onScreenOfListing_.reset();
    placementsOfListing_.reset();
    if (!connection_.isOpen())
        return {};
    const RootState root = readRootState(connection_);
    if (!root.clients)
        return {};
    // Every client is read even for a filtered listing: the on-screen list needs them all.
    const auto clients = readClientWindows(connection_, *root.clients);
    onScreenOfListing_ = CurrentDesktop(connection_).onScreenWindows(root, clients);
    placementsOfListing_ = ListingPlacements{MoveBatch::Clock::now(), root, {}};
    if (onlyBundleIDs && onlyBundleIDs->empty())
        return {};
    return listing(clients, root.stacking, onlyBundleIDs);
}

X11WindowBackend::Snapshot X11WindowBackend::snapshot()
{
    auto listed = liveWindows(std::nullopt);
    auto onScreen = takeOnScreenOfLatestListing();
    return {std::move(listed), onScreen ? std::move(*onScreen) : std::vector<core::OnScreenWindow>{}};
}

std::optional<std::vector<core::OnScreenWindow>> X11WindowBackend::takeOnScreenOfLatestListing()
{
    return std::exchange(onScreenOfListing_, std::nullopt);
}

std::vector<core::LiveWindow> X11WindowBackend::listing(const std::vector<ClientWindow>& clients,
                                                        const std::vector<xcb_window_t>& stacking,
                                                        const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    std::unordered_map<xcb_window_t, std::uint32_t> stackingPlace;
    for (std::size_t place = 0; place < stacking.size(); ++place)
        stackingPlace.emplace(stacking[place], static_cast<std::uint32_t>(place));

    // Applications in the order of their first window; each keeps its windows in list order.
    struct Application {
        std::string idPrefix;
        std::vector<const ClientWindow*> windows;
    };
    std::vector<Application> applications;
    std::map<std::string, std::size_t> byKey;
    const std::int32_t ownPid = static_cast<std::int32_t>(getpid());
    for (const ClientWindow& client : clients) {
        if (!client.exists || client.pid == ownPid)
            continue;
        const std::string prefix = client.pid ? std::to_string(*client.pid)
                                              : clientIdText(client.window & connection_.clientIdMask());
        const auto [it, added] = byKey.emplace(prefix, applications.size());
        if (added)
            applications.push_back({prefix, {}});
        applications[it->second].windows.push_back(&client);
    }

    std::vector<core::LiveWindow> result;
    for (const Application& application : applications) {
        for (std::size_t position = 0; position < application.windows.size(); ++position) {
            const ClientWindow& w = *application.windows[position];
            if (w.applicationId.empty() || !w.isNormal || w.isHidden)
                continue;
            auto applicationId = core::listedBundleID(onlyBundleIDs, w.applicationId);
            if (!applicationId)
                continue;
            std::string id = application.idPrefix + ":" + std::to_string(position);
            windows_[id] = w.window;
            placementsOfListing_->windows.emplace(w.window, placementOf(w));
            // A name may cost a reading of every desktop entry; an apply (a filtered listing)
            // has no use for it.
            std::string name;
            if (!onlyBundleIDs)
                name = platform::DesktopEntries::applicationName(w.applicationId)
                           .value_or(w.wmClass.empty() ? w.applicationId : w.wmClass);
            core::LiveWindow live{std::move(id), std::move(*applicationId), std::move(name), w.title, w.frame};
            live.state = {w.maximizedHorizontally, w.maximizedVertically, w.isFullscreen, w.desktop};
            if (const auto place = stackingPlace.find(w.window); place != stackingPlace.end())
                live.stacking = place->second;
            live.handle = std::to_string(w.window);
            result.push_back(std::move(live));
        }
    }
    return result;
}

// A listing older than this is read again before the moves: the user may have moved a window since.
constexpr std::chrono::milliseconds freshListing{250};

std::optional<X11WindowBackend::ListingPlacements> X11WindowBackend::takeFreshPlacements()
{
    auto listing = std::exchange(placementsOfListing_, std::nullopt);
    if (!listing || MoveBatch::Clock::now() - listing->readAt > freshListing)
        return std::nullopt;
    return listing;
}

std::optional<RootState> X11WindowBackend::desktopsOf(const std::optional<ListingPlacements>& listing)
{
    return listing ? std::optional<RootState>(listing->desktops) : std::nullopt;
}

std::vector<MoveBatch::Request> X11WindowBackend::requestsFor(const std::vector<core::WindowMove>& moves,
                                                              const std::optional<ListingPlacements>& listing) const
{
    std::vector<MoveBatch::Request> requests;
    for (const auto& move : moves) {
        const core::Rect& f = move.frame;
        // A target that is not a number cannot be asked for; such a pair is not counted.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width) || !std::isfinite(f.height))
            continue;
        const auto it = windows_.find(move.window.id);
        if (it == windows_.end())
            continue;
        std::optional<Placement> known;
        if (listing) {
            if (const auto placed = listing->windows.find(it->second); placed != listing->windows.end())
                known = placed->second;
        }
        requests.push_back({it->second, move.frame, move.state, known});
    }
    return requests;
}

core::MoveReport X11WindowBackend::setFrames(const std::vector<core::WindowMove>& moves)
{
    onScreenOfListing_.reset(); // windows are about to move
    if (!connection_.isOpen())
        return lostBefore(moves);
    const auto listing = takeFreshPlacements();
    const auto requests = requestsFor(moves, listing);
    if (requests.empty())
        return {};
    // The caller may wait: drive the batch from this connection's events until it is done.
    MoveBatch batch(connection_, requests, desktopsOf(listing));
    const auto listener = connection_.addListener([&batch](const xcb_generic_event_t& event) { batch.notice(event); });
    batch.start();
    while (!batch.finished() && connection_.isOpen()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(batch.nextWakeup() - MoveBatch::Clock::now());
        if (connection_.waitForEvent(static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 1000))))
            connection_.dispatchPendingEvents();
        batch.advance();
    }
    connection_.removeListener(listener);
    return batch.report();
}

// One restacking under way: first the order, then, where raising moved the focus, the focus.
struct X11WindowBackend::RestackRun {
    std::vector<xcb_window_t> order;
    xcb_window_t focused = XCB_WINDOW_NONE;
    bool raisedOneByOne = false; // the manager has no _NET_RESTACK_WINDOW
    bool focusing = false;
    MoveBatch::Clock::time_point deadline;
    core::MainQueue::Cancel cancelTimer;
    std::function<void()> done;
};

namespace {

// The window a WINDOW property names; none when it names none.
xcb_window_t windowIn(const std::vector<std::uint32_t>& property)
{
    return property.empty() ? xcb_window_t{XCB_WINDOW_NONE} : property.front();
}

} // namespace

xcb_window_t X11WindowBackend::activeWindow()
{
    return windowIn(readCardinals(connection_, connection_.root(), connection_.atom(Atom::netActiveWindow)));
}

std::shared_ptr<X11WindowBackend::RestackRun> X11WindowBackend::startRestack(const std::vector<std::string>& bottomToTop)
{
    if (!connection_.isOpen())
        return nullptr;
    auto run = std::make_shared<RestackRun>();
    for (const std::string& id : bottomToTop) {
        if (const auto it = windows_.find(id); it != windows_.end())
            run->order.push_back(it->second);
    }
    if (run->order.size() < 2)
        return nullptr;
    onScreenOfListing_.reset(); // the stacking is about to change

    const auto root = readCardinals(connection_, connection_.root(),
                                    {connection_.atom(Atom::netSupported), connection_.atom(Atom::netActiveWindow)});
    run->raisedOneByOne = !contains(root[0], connection_.atom(Atom::netRestackWindow));
    run->focused = windowIn(root[1]);
    constexpr std::uint32_t sourcePager = 2;
    if (!run->raisedOneByOne) {
        // The top window is raised, then each one put directly below the one after it. (KWin puts
        // a window asked to go above the topmost one at the bottom instead, so the chain hangs
        // from the top rather than resting on the bottom window.)
        const std::size_t top = run->order.size() - 1;
        connection_.sendRootMessage(run->order[top], Atom::netRestackWindow,
                                   {sourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
        for (std::size_t i = top; i-- > 0;)
            connection_.sendRootMessage(run->order[i], Atom::netRestackWindow,
                                       {sourcePager, run->order[i + 1], XCB_STACK_MODE_BELOW, 0, 0});
    } else {
        // Raising a window of a desktop not shown brings it to the current desktop under some
        // managers (Xfwm4): only the windows shown now are raised, in order.
        const RootState desktops = readDesktopState(connection_);
        const std::vector<Placement> placements = readPlacements(connection_, run->order);
        std::vector<xcb_window_t> shown;
        for (std::size_t i = 0; i < run->order.size(); ++i) {
            if (placements[i].exists && desktops.isShown(placements[i].desktop))
                shown.push_back(run->order[i]);
        }
        run->order = std::move(shown);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        for (const xcb_window_t window : run->order)
            xcb_configure_window(connection_.raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    connection_.flush();
    run->deadline = MoveBatch::Clock::now() + MoveBatch::baseWait + MoveBatch::perMoveWait * static_cast<int>(run->order.size());
    return run;
}

bool X11WindowBackend::advanceRestack(RestackRun& run)
{
    if (!connection_.isOpen())
        return true;
    const bool late = MoveBatch::Clock::now() >= run.deadline;
    if (run.focusing)
        return late || activeWindow() == run.focused;

    // The manager restacks in its own time: wait until its list shows the order (a window that
    // closed meanwhile drops out), for a bounded time.
    const std::vector<xcb_window_t> stacking = readStacking(connection_);
    std::size_t next = 0;
    bool inOrder = true;
    for (const xcb_window_t window : stacking) {
        if (next < run.order.size() && window == run.order[next])
            ++next;
        else if (std::find(run.order.begin() + static_cast<std::ptrdiff_t>(next), run.order.end(), window) != run.order.end())
            inOrder = false; // a later window stands below an earlier one
    }
    if (!inOrder && !late)
        return false;

    // A manager that focuses what is raised (Xfwm4) gets the focus back where it was: the input
    // focus is set on that window, which raises nothing.
    if (run.raisedOneByOne && run.focused != XCB_WINDOW_NONE && activeWindow() != run.focused) {
        xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_POINTER_ROOT, run.focused, XCB_CURRENT_TIME);
        connection_.flush();
        run.focusing = true;
        run.deadline = MoveBatch::Clock::now() + MoveBatch::baseWait;
        return false;
    }
    return true;
}

void X11WindowBackend::restack(const std::vector<std::string>& bottomToTop)
{
    const auto run = startRestack(bottomToTop);
    while (run && !advanceRestack(*run)) {
        if (connection_.waitForEvent(static_cast<int>(MoveBatch::pollInterval.count())))
            connection_.dispatchPendingEvents();
    }
}

void X11WindowBackend::restackAsync(const std::vector<std::string>& bottomToTop, std::function<void()> done)
{
    if (!queue_) {
        restack(bottomToTop);
        done();
        return;
    }
    const auto run = startRestack(bottomToTop);
    if (!run) {
        queue_->post(std::move(done));
        return;
    }
    run->done = std::move(done);
    restackRuns_.push_back(run);
    pollRestack(run);
}

// Polled from the main queue: the manager's list gives no event this process is sure to see.
void X11WindowBackend::pollRestack(const std::shared_ptr<RestackRun>& run)
{
    run->cancelTimer = nullptr;
    if (!advanceRestack(*run)) {
        std::weak_ptr<RestackRun> weak = run;
        run->cancelTimer = queue_->postAfter(std::chrono::duration<double>(MoveBatch::pollInterval).count(), [this, weak] {
            if (const auto run = weak.lock())
                pollRestack(run);
        });
        return;
    }
    std::erase(restackRuns_, run);
    if (run->done)
        std::exchange(run->done, nullptr)();
}

// With the connection gone, every window of the latest listing asked for stays where it was.
core::MoveReport X11WindowBackend::lostBefore(const std::vector<core::WindowMove>& moves) const
{
    core::MoveReport report;
    report.windowSystemLost = true;
    for (const auto& move : moves)
        report.notPlaced += windows_.count(move.window.id) != 0 ? 1 : 0;
    return report;
}

// The tray application's event loop must not wait for the window manager: the batch advances on
// the connection's events (dispatched by the loop) and on timers of the main queue, and the
// count is handed over when the last window has settled.
struct X11WindowBackend::AsyncRun {
    AsyncRun(Connection& connection, std::vector<MoveBatch::Request> requests, std::optional<RootState> desktops)
        : batch(connection, std::move(requests), std::move(desktops))
    {
    }
    MoveBatch batch;
    Connection::ListenerId listener = 0;
    core::MainQueue::Cancel cancelTimer;
    bool advanceQueued = false;
    core::MovesDone done;
};

void X11WindowBackend::setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done)
{
    if (!queue_) {
        done(setFrames(moves));
        return;
    }
    onScreenOfListing_.reset(); // windows are about to move
    if (!connection_.isOpen()) {
        queue_->post([done = std::move(done), report = lostBefore(moves)] { done(report); });
        return;
    }
    const auto listing = takeFreshPlacements();
    const auto requests = requestsFor(moves, listing);
    if (requests.empty()) {
        queue_->post([done = std::move(done)] { done({}); });
        return;
    }
    auto run = std::make_shared<AsyncRun>(connection_, requests, desktopsOf(listing));
    run->done = std::move(done);
    runs_.push_back(run);
    std::weak_ptr<AsyncRun> weak = run;
    run->listener = connection_.addListener([this, weak](const xcb_generic_event_t& event) {
        const auto run = weak.lock();
        if (!run)
            return;
        run->batch.notice(event);
        // Many events arrive together: one step after all of them.
        if (!run->advanceQueued) {
            run->advanceQueued = true;
            queue_->post([this, weak] {
                if (const auto run = weak.lock()) {
                    run->advanceQueued = false;
                    advanceRun(run);
                }
            });
        }
    });
    run->batch.start();
    advanceRun(run);
}

void X11WindowBackend::advanceRun(const std::shared_ptr<AsyncRun>& run)
{
    run->batch.advance();
    if (run->cancelTimer) {
        run->cancelTimer();
        run->cancelTimer = nullptr;
    }
    if (!run->batch.finished() && connection_.isOpen()) {
        const auto wait = std::chrono::duration<double>(run->batch.nextWakeup() - MoveBatch::Clock::now()).count();
        std::weak_ptr<AsyncRun> weak = run;
        run->cancelTimer = queue_->postAfter(std::clamp(wait, 0.0, 1.0), [this, weak] {
            if (const auto run = weak.lock()) {
                run->cancelTimer = nullptr;
                advanceRun(run);
            }
        });
        return;
    }
    connection_.removeListener(run->listener);
    std::erase(runs_, run);
    const core::MoveReport report = run->batch.report();
    core::MovesDone done = std::move(run->done);
    if (done)
        done(report);
}

X11WindowBackend::~X11WindowBackend()
{
    for (const auto& run : restackRuns_) {
        if (run->cancelTimer)
            run->cancelTimer();
    }
    for (const auto& run : runs_) {
        connection_.removeListener(run->listener);
        if (run->cancelTimer)
            run->cancelTimer();
    }
}

} // namespace vantrel::x11
