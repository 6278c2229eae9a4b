#include "platform/sway/SwayWindowBackend.h"

#include "platform/common/DesktopEntries.h"
#include "platform/common/FrameSettling.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

namespace vantrel::sway {
namespace {

using Clock = std::chrono::steady_clock;

// How often the tree is read back while the frames settle.
constexpr std::chrono::milliseconds pollInterval{20};
// How long a window leaving fullscreen may take to ask for its former size, and how long its
// frame must rest to count as done with it.
constexpr std::chrono::milliseconds releaseWait{600};
constexpr std::chrono::milliseconds releaseRest{80};

std::string criteria(std::int64_t conId)
{
    return "[con_id=" + std::to_string(conId) + "] ";
}

// Reports a command sway refused; true when it was carried out.
bool carriedOut(const std::optional<SwayIpc::Json>& reply, const std::string& command)
{
    std::string error;
    if (reply && commandSucceeded(*reply, &error))
        return true;
    std::fprintf(stderr, "layout-vantrel: sway refused \"%s\": %s\n", command.c_str(),
                 reply ? error.c_str() : "no answer");
    return false;
}

} // namespace

std::vector<core::OnScreenWindow> onScreenOf(const SwayTree& tree)
{
    std::vector<core::OnScreenWindow> onScreen;
    for (const SwayWindow& window : tree.windows) {
        if (window.visible && window.pid > 0)
            onScreen.push_back({window.pid, window.frame});
    }
    return onScreen;
}

struct SwayWindowBackend::Run {
    struct Tiled {
        std::int64_t conId = 0;
        std::string fromWorkspace;
        bool wasFloating = false;
        std::string toWorkspace;
    };
    std::vector<platform::FrameSettling::Window> floating;
    std::vector<Tiled> tiled;
    std::optional<platform::FrameSettling> settling;
    std::map<std::string, std::string> commands; // the placing commands of each floating window
    std::map<std::string, core::Rect> frames;    // each floating window's latest frame
    bool retried = false;
    bool released = false;
    std::int64_t tiledMoved = 0;
    // Windows sway refused to move, or that closed since the listing.
    std::int64_t refused = 0;
    bool tiledChecked = false;
    core::MovesDone done;

    core::MoveReport report() const;
};

SwayWindowBackend::SwayWindowBackend(SwayIpc& ipc, core::MainQueue* queue)
    : ipc_(ipc)
    , queue_(queue)
{
}

SwayWindowBackend::~SwayWindowBackend()
{
    *alive_ = false;
}

core::PermissionState SwayWindowBackend::permission(bool)
{
    // Nothing to grant on sway: the socket is there or it is not. Connecting never waits.
    return ipc_.open() ? core::PermissionState::ready : core::PermissionState::needsAccessibility;
}

std::optional<SwayWindowBackend::Snapshot> SwayWindowBackend::read(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    windows_.clear();
    onScreenOfListing_.reset();
    auto tree = SwayTree::read(ipc_);
    if (!tree) // the connection broke (sway restarted?): once more on a fresh one
        tree = SwayTree::read(ipc_);
    if (!tree)
        return std::nullopt;
    listingTree_ = ListingTree{*tree, Clock::now()};

    // Applications in the order of their first window; each keeps its windows in tree order.
    struct Application {
        std::string idPrefix;
        std::vector<const SwayWindow*> windows;
    };
    std::vector<Application> applications;
    std::map<std::string, std::size_t> byKey;
    const int ownPid = static_cast<int>(::getpid());
    for (const SwayWindow& window : tree->windows) {
        if (window.scratchpad || window.pid == ownPid || window.appId.empty())
            continue;
        const std::string prefix = window.pid > 0 ? std::to_string(window.pid) : "con" + std::to_string(window.conId);
        const auto [it, added] = byKey.emplace(prefix, applications.size());
        if (added)
            applications.push_back({prefix, {}});
        applications[it->second].windows.push_back(&window);
    }

    Snapshot snapshot;
    snapshot.onScreen = onScreenOf(*tree);
    for (const Application& application : applications) {
        for (std::size_t position = 0; position < application.windows.size(); ++position) {
            const SwayWindow& w = *application.windows[position];
            auto appId = core::listedBundleID(onlyBundleIDs, w.appId);
            if (!appId)
                continue;
            std::string id = application.idPrefix + ":" + std::to_string(position);
            windows_[id] = w.conId;
            // A name may cost a reading of every desktop entry; an apply has no use for it.
            std::string name;
            if (!onlyBundleIDs)
                name = platform::DesktopEntries::applicationName(w.appId).value_or(w.windowClass.empty() ? w.appId : w.windowClass);
            snapshot.windows.push_back({std::move(id), std::move(*appId), std::move(name), w.title, w.frame,
                                        core::TilingPlace{w.floating, w.workspace}});
            core::LiveWindow& live = snapshot.windows.back();
            live.handle = std::to_string(w.conId);
            // sway has no maximised state, and its desktops are the workspaces of the tiling place.
            live.state.fullscreen = w.fullscreen;
            live.stacking = w.stacking;
        }
    }
    onScreenOfListing_ = snapshot.onScreen;
    return snapshot;
}

std::vector<core::LiveWindow> SwayWindowBackend::liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs)
{
    if (onlyBundleIDs && onlyBundleIDs->empty()) {
        windows_.clear();
        onScreenOfListing_.reset();
        return {};
    }
    auto snapshot = read(onlyBundleIDs);
    return snapshot ? std::move(snapshot->windows) : std::vector<core::LiveWindow>{};
}

std::optional<SwayWindowBackend::Snapshot> SwayWindowBackend::snapshot()
{
    return read(std::nullopt);
}

std::optional<std::vector<core::OnScreenWindow>> SwayWindowBackend::onScreenWindows()
{
    const auto tree = SwayTree::read(ipc_);
    if (!tree)
        return std::nullopt;
    return onScreenOf(*tree);
}

bool SwayWindowBackend::placeOwnWindow(std::int64_t pid, const std::string& title, int x, int y)
{
    const auto tree = SwayTree::read(ipc_);
    if (!tree)
        return false;
    for (const SwayWindow& window : tree->windows) {
        // Qt on Wayland adds the application's name to the title it sends (" — Layout Vantrel").
        if (window.pid != pid || window.title.rfind(title, 0) != 0)
            continue;
        // Floating: a tiled window takes the place of its tile, wherever it is asked to be.
        const std::string command = criteria(window.conId) + "floating enable, move absolute position "
            + std::to_string(x) + " " + std::to_string(y);
        return carriedOut(ipc_.command(command), command);
    }
    return false;
}

bool SwayWindowBackend::floatOwnWindows(std::int64_t pid)
{
    const std::string command = "for_window [pid=" + std::to_string(pid) + "] floating enable";
    return carriedOut(ipc_.command(command), command);
}

std::optional<std::vector<core::OnScreenWindow>> SwayWindowBackend::takeOnScreenOfLatestListing()
{
    return std::exchange(onScreenOfListing_, std::nullopt);
}

std::shared_ptr<SwayWindowBackend::Run> SwayWindowBackend::startRun(const std::vector<core::WindowMove>& moves)
{
    onScreenOfListing_.reset(); // windows are about to move
    // The listing's own tree, when the moves follow it at once (an apply): sway's tree of many
    // windows costs milliseconds a reading. An older one is read again: the user may have moved
    // a window since.
    constexpr std::chrono::milliseconds freshListing{250};
    auto listed = std::exchange(listingTree_, std::nullopt);
    const auto tree = listed && Clock::now() - listed->readAt <= freshListing ? std::optional<SwayTree>(std::move(listed->tree))
                                                                               : SwayTree::read(ipc_);
    if (!tree)
        return nullptr;
    auto run = std::make_shared<Run>();
    bool released = false;
    std::vector<std::pair<platform::FrameSettling::Window, std::string>> floatingMoves;
    for (const core::WindowMove& move : moves) {
        const core::Rect& f = move.frame;
        // A target that is not a number cannot be asked for; such a pair is not counted.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width) || !std::isfinite(f.height))
            continue;
        const auto listed = windows_.find(move.window.id);
        if (listed == windows_.end())
            continue;
        const SwayWindow* window = tree->find(listed->second);
        if (!window) {
            ++run->refused; // closed since the listing
            continue;
        }
        const std::string select = criteria(window->conId);
        const SwayOutput* target = tree->outputAt(f.x + f.width / 2, f.y + f.height / 2);
        // Floating or tiled as the layout saved it; a layout that does not say (saved on another
        // window system) leaves the window as it is.
        const bool floating = move.tiling.floating.value_or(window->floating);
        if (!floating) {
            // Its place in the tiling is sway's; only its workspace, and so its output, is ours:
            // the saved workspace where it stands on the target's output, else the one that output
            // shows. By name: sway 1.7 floats a tiled window that a criteria-selected "move
            // container to output" moves.
            const SwayOutput* savedOn =
                move.tiling.workspace.empty() ? nullptr : tree->outputOfWorkspace(move.tiling.workspace);
            const std::string workspace = !target ? std::string()
                : savedOn == target                ? move.tiling.workspace
                                                   : target->currentWorkspace;
            if (workspace.empty() || (!window->floating && window->workspace == workspace))
                continue;
            const std::string command = select + (window->floating ? "floating disable, " : "")
                + "move container to workspace " + commandArgument(workspace)
                + (move.state.fullscreen.value_or(false) && !window->fullscreen ? ", fullscreen enable" : "");
            if (carriedOut(ipc_.command(command), command))
                run->tiled.push_back({window->conId, window->workspace, window->floating, workspace});
            else
                ++run->refused;
            continue;
        }
        if (window->fullscreen) {
            // A client leaving fullscreen asks for its former size on its own (Xwayland clients a
            // few milliseconds later): the new frame is asked for once it has done so.
            const std::string release = select + "fullscreen disable";
            if (!carriedOut(ipc_.command(release), release)) {
                ++run->refused;
                continue;
            }
            waitUntilRested(window->conId);
        }
        // The criteria select the window for every command of the comma-separated list.
        std::string commands = select;
        if (!window->floating)
            commands += "floating enable, ";
        // A window of a hidden workspace comes to the shown one of its target's output first.
        if (!window->visible && target && !target->currentWorkspace.empty())
            commands += "move container to workspace " + commandArgument(target->currentWorkspace) + ", ";
        released = released || window->fullscreen || !window->visible;
        // sway places whole pixels.
        const core::Rect rounded{std::round(f.x), std::round(f.y), std::round(f.width), std::round(f.height)};
        // A window to be fullscreen is first given its own floating frame, to return to later.
        const bool fullscreen = move.state.fullscreen.value_or(false);
        const core::Rect at = move.state.restoredFrameIn(rounded, window->frame);
        commands += "resize set width " + std::to_string(static_cast<long long>(at.width)) + " px height "
            + std::to_string(static_cast<long long>(at.height)) + " px, move absolute position "
            + std::to_string(static_cast<long long>(at.x)) + " " + std::to_string(static_cast<long long>(at.y));
        if (fullscreen)
            commands += ", fullscreen enable";
        floatingMoves.push_back({{std::to_string(window->conId), window->frame, fullscreen ? rounded : at, fullscreen, fullscreen},
                            std::move(commands)});
    }
    // The floating windows' commands in one message (sway carries out each and answers for
    // each): one round trip instead of one a window. Where sway refused any, each window's
    // commands are sent again on their own to tell which (a move made twice lands the same).
    std::string batch;
    for (const auto& [settling, commands] : floatingMoves)
        batch += (batch.empty() ? "" : "; ") + commands;
    const auto reply = floatingMoves.empty() ? std::nullopt : ipc_.command(batch);
    const bool allCarriedOut = reply && commandSucceeded(*reply);
    for (auto& [settling, commands] : floatingMoves) {
        if (!allCarriedOut && !carriedOut(ipc_.command(commands), commands)) {
            ++run->refused;
            continue;
        }
        run->commands[settling.id] = commands;
        run->floating.push_back(std::move(settling));
    }
    run->released = released;
    run->settling.emplace(run->floating, Clock::now(), released);
    return run;
}

void SwayWindowBackend::waitUntilRested(std::int64_t conId)
{
    const auto deadline = Clock::now() + releaseWait;
    std::optional<core::Rect> last;
    auto restedSince = Clock::now();
    while (Clock::now() < deadline) {
        const auto tree = SwayTree::read(ipc_);
        const SwayWindow* window = tree ? tree->find(conId) : nullptr;
        if (!window)
            return;
        if (!last || !(window->frame == *last)) {
            last = window->frame;
            restedSince = Clock::now();
        } else if (Clock::now() - restedSince >= releaseRest) {
            return;
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

bool SwayWindowBackend::observe(Run& run)
{
    const auto tree = SwayTree::read(ipc_);
    const auto now = Clock::now();
    if (!run.tiledChecked) {
        // sway carries out a move to another output before it answers: one reading tells.
        run.tiledChecked = true;
        for (const Run::Tiled& t : run.tiled) {
            const SwayWindow* window = tree ? tree->find(t.conId) : nullptr;
            if (window && window->floating) {
                // Never float a window that was tiled.
                const std::string command = criteria(t.conId) + "floating disable";
                carriedOut(ipc_.command(command), command);
            }
            if (window && window->workspace == t.toWorkspace && (window->workspace != t.fromWorkspace || t.wasFloating))
                ++run.tiledMoved;
        }
    }
    platform::FrameSettling& settling = *run.settling;
    for (const std::string& id : settling.pending(now)) {
        const SwayWindow* window = tree ? tree->find(std::stoll(id)) : nullptr;
        settling.observe(id, window ? std::optional<core::Rect>(window->frame) : std::nullopt, now);
        if (window)
            run.frames[id] = window->frame;
        else
            run.frames.erase(id);
    }
    if (!tree)
        return true;
    if (!settling.finished(now))
        return false;
    if (run.retried)
        return true;
    // A client's late commit of an earlier size (one it was asked for just before) wins over a
    // floating resize in sway: such a window is asked once more.
    run.retried = true;
    std::vector<platform::FrameSettling::Window> again;
    for (const platform::FrameSettling::Window& window : run.floating) {
        const auto frame = run.frames.find(window.id);
        if (frame == run.frames.end() || platform::FrameSettling::atTarget(frame->second, window))
            continue;
        const std::string& commands = run.commands[window.id];
        if (carriedOut(ipc_.command(commands), commands))
            again.push_back(window);
    }
    if (again.empty())
        return true;
    run.settling.emplace(std::move(again), now, run.released);
    return false;
}

core::MoveReport SwayWindowBackend::Run::report() const
{
    // Moved: the frame really changed (or a tiled window changed output); not placed: refused,
    // closed, or a floating window that does not stand at its target.
    core::MoveReport report{.moved = tiledMoved, .notPlaced = refused};
    for (const platform::FrameSettling::Window& window : floating) {
        const auto frame = frames.find(window.id);
        if (frame != frames.end() && !(frame->second == window.before))
            ++report.moved;
        if (frame == frames.end() || !platform::FrameSettling::atTarget(frame->second, window))
            ++report.notPlaced;
    }
    return report;
}

// sway raises a floating window when it is focused, and has no other way to raise one: the
// windows are focused in order, then the window that had the focus gets it back. Only floating
// windows of shown workspaces take part (tiles do not overlap, and focusing a window of a hidden
// workspace would show that workspace).
void SwayWindowBackend::restack(const std::vector<std::string>& bottomToTop)
{
    const auto tree = SwayTree::read(ipc_);
    if (!tree)
        return;
    onScreenOfListing_.reset(); // the stacking is about to change
    const auto focused = std::find_if(tree->windows.begin(), tree->windows.end(), [](const SwayWindow& w) { return w.focused; });
    const std::int64_t focusedId = focused == tree->windows.end() ? 0 : focused->conId;
    std::set<std::int64_t> raised;
    for (const std::string& id : bottomToTop) {
        const auto listed = windows_.find(id);
        const SwayWindow* window = listed == windows_.end() ? nullptr : tree->find(listed->second);
        if (!window || !window->floating || !window->visible)
            continue;
        const std::string command = criteria(window->conId) + "focus";
        if (carriedOut(ipc_.command(command), command))
            raised.insert(window->conId);
    }
    // Focusing a floating window raises it: the focus goes back only to a window this order did not
    // place, else the top one keeps it and the order stands.
    if (!raised.empty() && focusedId != 0 && !raised.count(focusedId)) {
        const std::string command = criteria(focusedId) + "focus";
        carriedOut(ipc_.command(command), command);
    }
}

namespace {

// sway's tree could not be read: the IPC socket is gone, and nothing was moved.
core::MoveReport lostReport(const std::vector<core::WindowMove>& moves)
{
    return {.notPlaced = static_cast<std::int64_t>(moves.size()), .windowSystemLost = true};
}

} // namespace

core::MoveReport SwayWindowBackend::setFrames(const std::vector<core::WindowMove>& moves)
{
    const auto run = startRun(moves);
    if (!run)
        return lostReport(moves);
    while (!observe(*run))
        std::this_thread::sleep_for(pollInterval);
    return run->report();
}

void SwayWindowBackend::setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done)
{
    if (!queue_)
        return done(setFrames(moves));
    const auto run = startRun(moves);
    if (!run) {
        queue_->post([done, lost = lostReport(moves)] { done(lost); });
        return;
    }
    run->done = std::move(done);
    // The frames are read back between the event loop's other work.
    queue_->post([this, run, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            poll(run);
    });
}

void SwayWindowBackend::poll(const std::shared_ptr<Run>& run)
{
    if (observe(*run))
        return run->done(run->report());
    queue_->postAfter(std::chrono::duration<double>(pollInterval).count(),
                      [this, run, alive = std::weak_ptr<bool>(alive_)] {
                          if (alive.lock())
                              poll(run);
                      });
}

} // namespace vantrel::sway
