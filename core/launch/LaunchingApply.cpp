#include "core/launch/LaunchingApply.h"

#include "core/engine/WindowEngine.h"
#include "core/text/Text.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace vantrel::core {
namespace {

std::int64_t countOf(const std::vector<WindowEntry>& entries, const std::string& bundleID)
{
    return std::count_if(entries.begin(), entries.end(), [&](const WindowEntry& entry) {
        return text::canonicallyEqual(entry.bundleID, bundleID);
    });
}

} // namespace

// One application started by the run.
struct StartedApplication {
    std::string bundleID;
    std::int64_t entries = 0;    // the layout's entries of the application
    std::int64_t openBefore = 0; // its windows open before it was started (applied at once)
    std::int64_t inPlace = 0;    // its entries held by a window in place at the latest look
    bool done = false;
    MainQueue::Cancel deadline;

    // Entries that the start was for and that are now held by a window in place.
    std::int64_t placed() const { return std::clamp<std::int64_t>(inPlace - openBefore, 0, entries - openBefore); }
    std::int64_t expected() const { return entries - openBefore; }
};

struct LaunchingApply::Run {
    Workspace workspace; // only the entries of the started applications
    std::vector<StartedApplication> applications;
    LaunchOutcome outcome;
    ProgressHandler progress;
    FinishedHandler finished;
    std::map<std::string, int> movesOf; // window id -> moves made
    std::optional<DesktopScope> scope;
    MainQueue::Cancel poll;
    bool moving = false;     // a batch of moves is under way: no look until it has settled
    bool lookQueued = false; // a look is posted for the next turn of the queue
    std::int64_t reportedPlaced = -1;
    // Work on the queue holds this weakly: once the run ended, late work finds it gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    std::int64_t placed() const
    {
        std::int64_t sum = 0;
        for (const auto& application : applications)
            sum += application.placed();
        return sum;
    }
    std::int64_t expected() const
    {
        std::int64_t sum = 0;
        for (const auto& application : applications)
            sum += application.expected();
        return sum;
    }
    bool allDone() const
    {
        return std::all_of(applications.begin(), applications.end(),
                           [](const StartedApplication& application) { return application.done; });
    }
    void stopTimers()
    {
        if (poll)
            poll();
        poll = nullptr;
        for (auto& application : applications) {
            if (application.deadline)
                application.deadline();
            application.deadline = nullptr;
        }
    }
};

LaunchingApply::LaunchingApply(WindowBackend& backend, AppLauncher& launcher, MainQueue& queue,
                               ScopeProvider scope, DisplaysProvider displays, OnScreenProvider onScreen)
    : LaunchingApply(backend, launcher, queue, std::move(scope), std::move(displays), std::move(onScreen),
                     Timing{})
{
}

LaunchingApply::LaunchingApply(WindowBackend& backend, AppLauncher& launcher, MainQueue& queue,
                               ScopeProvider scope, DisplaysProvider displays, OnScreenProvider onScreen,
                               Timing timing)
    : backend_(backend)
    , launcher_(launcher)
    , queue_(queue)
    , scope_(std::move(scope))
    , displays_(std::move(displays))
    , onScreen_(std::move(onScreen))
    , timing_(timing)
{
}

LaunchingApply::~LaunchingApply()
{
    cancel();
}

void LaunchingApply::watchWindowsWith(WindowWatch* watch)
{
    if (watch_ && run_)
        watch_->stop();
    watch_ = watch;
    if (watch_ && run_)
        watch_->start([this] { windowsChanged(); });
}

std::vector<std::string> LaunchingApply::missingApplications(const Workspace& workspace,
                                                             const std::vector<LiveWindow>& live)
{
    std::vector<std::string> missing;
    for (const WindowEntry& entry : workspace.windows) {
        const bool seen = std::any_of(workspace.windows.data(), &entry, [&](const WindowEntry& earlier) {
            return text::canonicallyEqual(earlier.bundleID, entry.bundleID);
        });
        if (seen)
            continue; // each application is looked at once, at its first entry
        const auto open = std::count_if(live.begin(), live.end(), [&](const LiveWindow& window) {
            return text::canonicallyEqual(window.bundleID, entry.bundleID);
        });
        if (open < countOf(workspace.windows, entry.bundleID))
            missing.push_back(entry.bundleID);
    }
    return missing;
}

void LaunchingApply::start(const Workspace& workspace, std::int64_t movedAtOnce, ProgressHandler progress,
                           FinishedHandler finished, std::optional<DesktopScope> scope)
{
    // Whoever waits for the run before hears how far it came (a command line client waits for
    // exactly that answer).
    if (run_)
        finish();
    auto run = std::make_unique<Run>();
    run->outcome.name = workspace.name;
    run->outcome.moved = movedAtOnce;
    run->progress = std::move(progress);
    run->finished = std::move(finished);
    run->scope = scope;
    // Watched before anything starts, so that no window of a started application goes unreported.
    if (watch_)
        watch_->start([this] { windowsChanged(); });

    BundleIdSet bundles;
    for (const WindowEntry& entry : workspace.windows)
        bundles.insert(entry.bundleID);
    const std::vector<LiveWindow> live = workspace.windows.empty() ? std::vector<LiveWindow>{}
                                                                   : backend_.liveWindows(bundles);

    for (const std::string& id : missingApplications(workspace, live)) {
        switch (launcher_.launch(id)) {
        case LaunchResult::started: {
            StartedApplication application;
            application.bundleID = id;
            application.entries = countOf(workspace.windows, id);
            application.openBefore = std::count_if(live.begin(), live.end(), [&](const LiveWindow& window) {
                return text::canonicallyEqual(window.bundleID, id);
            });
            run->applications.push_back(std::move(application));
            break;
        }
        case LaunchResult::noDesktopEntry:
            run->outcome.notFound.push_back(id);
            break;
        case LaunchResult::refused:
        case LaunchResult::failed:
            run->outcome.notStarted.push_back(id);
            break;
        }
    }
    run->outcome.started = static_cast<std::int64_t>(run->applications.size());

    if (run->applications.empty()) {
        if (watch_)
            watch_->stop();
        if (run->finished)
            run->finished(run->outcome);
        return;
    }

    run->workspace.name = workspace.name;
    for (const WindowEntry& entry : workspace.windows) {
        const bool started = std::any_of(run->applications.begin(), run->applications.end(),
                                         [&](const StartedApplication& application) {
                                             return text::canonicallyEqual(application.bundleID, entry.bundleID);
                                         });
        if (started)
            run->workspace.windows.push_back(entry);
    }

    run_ = std::move(run);
    const std::weak_ptr<bool> alive = run_->alive;
    for (std::size_t i = 0; i < run_->applications.size(); ++i) {
        run_->applications[i].deadline = queue_.postAfter(timing_.perApplication, [this, alive, i] {
            if (alive.expired())
                return;
            StartedApplication& application = run_->applications[i];
            application.deadline = nullptr;
            application.done = true; // its time is up: what is in place now is what it placed
            if (run_->allDone())
                finish();
        });
    }
    run_->reportedPlaced = 0;
    if (run_->progress)
        run_->progress(LaunchProgress{run_->outcome.name, run_->outcome.started, 0, run_->expected()});
    if (watch_)
        lookSoon(); // a window may have come before the watch reported it
    else
        schedule();
}

void LaunchingApply::schedule()
{
    // With a watch, the next look comes when it reports a change.
    if (!run_ || run_->poll || run_->moving || watch_)
        return;
    const std::weak_ptr<bool> alive = run_->alive;
    run_->poll = queue_.postAfter(timing_.poll, [this, alive] {
        if (alive.expired())
            return;
        run_->poll = nullptr;
        look();
    });
}

void LaunchingApply::windowsChanged()
{
    lookSoon();
}

void LaunchingApply::lookSoon()
{
    if (!run_ || run_->lookQueued)
        return;
    // Looked at on the next turn rather than inside the event handler that told us; a burst of
    // events makes one look. While moves settle nothing is looked at: the look after them comes.
    run_->lookQueued = true;
    const std::weak_ptr<bool> alive = run_->alive;
    queue_.post([this, alive] {
        if (alive.expired())
            return;
        run_->lookQueued = false;
        if (!run_->moving)
            look();
    });
}

void LaunchingApply::look()
{
    Run& run = *run_;
    BundleIdSet bundles;
    Workspace waiting;
    waiting.name = run.workspace.name;
    for (const auto& application : run.applications) {
        if (!application.done)
            bundles.insert(application.bundleID);
    }
    for (const WindowEntry& entry : run.workspace.windows) {
        if (bundles.count(entry.bundleID) != 0)
            waiting.windows.push_back(entry);
    }
    if (bundles.empty()) {
        finish();
        return;
    }

    std::vector<LiveWindow> live = backend_.liveWindows(bundles);
    const std::optional<DesktopScope> scope = run.scope ? run.scope : scope_ ? std::optional(scope_()) : std::nullopt;
    if (scope == DesktopScope::currentOnly) {
        // As apply does: the windows stay on the current desktop, whatever desktop they were saved on.
        for (WindowEntry& entry : waiting.windows)
            entry.state.desktop.reset();
    }
    if (scope == DesktopScope::currentOnly && !live.empty()) {
        // As apply does: windows on other desktops neither move nor take entries.
        const auto onScreen = onScreen_ ? onScreen_() : std::nullopt;
        if (onScreen && !onScreen->empty()) {
            std::erase_if(live, [&](const LiveWindow& window) {
                return !DesktopFilter::isOnCurrentDesktop(window, *onScreen, DesktopFilter::engineTolerance);
            });
        }
    }
    std::set<std::string> everyId;
    for (const LiveWindow& window : live)
        everyId.insert(window.id);
    const std::vector<DisplayInfo> displays = displays_ ? displays_() : std::vector<DisplayInfo>{};
    // Every pairing, with the windows in place too, so that they can be counted.
    const std::vector<WindowMove> pairs = WindowEngine::plan(waiting, live, displays, everyId);

    std::map<std::string, std::int64_t> inPlace;
    std::map<std::string, std::int64_t> givenUp;
    std::vector<WindowMove> moves;
    for (const WindowMove& pair : pairs) {
        if (WindowEngine::standsInPlace(pair)) {
            ++inPlace[pair.window.bundleID];
            continue;
        }
        int& made = run.movesOf[pair.window.id];
        if (made >= timing_.movesPerWindow) {
            ++givenUp[pair.window.bundleID]; // the window manager or the application will not have it
            continue;
        }
        ++made;
        moves.push_back(pair);
    }

    for (auto& application : run.applications) {
        if (application.done)
            continue;
        application.inPlace = inPlace[application.bundleID];
        if (application.inPlace + givenUp[application.bundleID] >= application.entries) {
            application.done = true;
            if (application.deadline)
                application.deadline();
            application.deadline = nullptr;
        }
    }

    const std::int64_t placed = run.placed();
    if (placed != run.reportedPlaced) {
        run.reportedPlaced = placed;
        if (run.progress)
            run.progress(LaunchProgress{run.outcome.name, run.outcome.started, placed, run.expected()});
    }
    if (run.allDone()) {
        finish();
        return;
    }
    if (moves.empty()) {
        schedule();
        return;
    }
    // The window manager carries the moves out while the event loop runs; the next look comes
    // once they have settled.
    run.moving = true;
    const std::weak_ptr<bool> alive = run.alive;
    backend_.setFramesAsync(moves, [this, alive](const MoveReport&) {
        if (alive.expired())
            return;
        run_->moving = false;
        if (watch_)
            lookSoon(); // where the moves left the windows
        else
            schedule();
    });
}

void LaunchingApply::finish()
{
    std::unique_ptr<Run> run = std::move(run_);
    run->stopTimers();
    if (watch_)
        watch_->stop();
    run->outcome.placed = run->placed();
    run->outcome.missing = run->expected() - run->outcome.placed;
    if (run->finished)
        run->finished(run->outcome);
}

void LaunchingApply::cancel()
{
    if (!run_)
        return;
    run_->stopTimers();
    if (watch_)
        watch_->stop();
    run_.reset();
}

bool LaunchingApply::running() const
{
    return run_ != nullptr;
}

} // namespace vantrel::core
