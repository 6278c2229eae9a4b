#pragma once

#include "core/common/MainQueue.h"
#include "core/launch/AppLauncher.h"
#include "core/records/DisplayInfo.h"
#include "core/records/Workspace.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"
#include "core/windows/WindowWatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {

// How an apply with launching ended.
struct LaunchOutcome {
    std::string name;
    std::int64_t moved = 0;   // windows that were open already, moved at once by the apply
    std::int64_t started = 0; // applications started
    std::int64_t placed = 0;  // windows of the started applications that appeared and were placed
    std::int64_t missing = 0; // windows of the started applications that did not appear in place in time
    std::vector<std::string> notFound; // application ids without a desktop entry: not started
    std::vector<std::string> notStarted; // application ids whose entry was refused or failed to start

    friend bool operator==(const LaunchOutcome&, const LaunchOutcome&) = default;
};

// Where the wait for the started applications stands.
struct LaunchProgress {
    std::string name;
    std::int64_t started = 0;
    std::int64_t placed = 0;
    std::int64_t expected = 0; // windows the started applications should bring

    friend bool operator==(const LaunchProgress&, const LaunchProgress&) = default;
};

// The launching half of an apply: starts each application of a layout that has fewer windows open
// than the layout has entries, then places the new windows as they appear (paired with entries by
// application and title exactly as apply pairs them), until every entry of those applications
// stands in place or the application's time is up. Never waits: it looks again on later turns of
// the main queue, so an event loop keeps running. With a window watch it looks when the watch
// reports a change (and after its own moves have settled); without one it looks every `poll`.
//
// One run at a time; starting a new one ends the one before, which reports what it came to.
class LaunchingApply {
public:
    struct Timing {
        double perApplication = 30; // seconds an application has to bring its windows
        double poll = 0.1;          // seconds between looks when there is no window watch
        int movesPerWindow = 3;     // a window that still is not in place after this many moves is left
    };
    using ScopeProvider = std::function<DesktopScope()>;
    using ProgressHandler = std::function<void(const LaunchProgress&)>;
    using FinishedHandler = std::function<void(const LaunchOutcome&)>;

    LaunchingApply(WindowBackend& backend, AppLauncher& launcher, MainQueue& queue, ScopeProvider scope,
                   DisplaysProvider displays, OnScreenProvider onScreen);
    LaunchingApply(WindowBackend& backend, AppLauncher& launcher, MainQueue& queue, ScopeProvider scope,
                   DisplaysProvider displays, OnScreenProvider onScreen, Timing timing);
    ~LaunchingApply();
    LaunchingApply(const LaunchingApply&) = delete;
    LaunchingApply& operator=(const LaunchingApply&) = delete;

    // Looks when `watch` reports a change instead of polling (null: polls again). The watch runs
    // only while a run waits.
    void watchWindowsWith(WindowWatch* watch);

    // Call right after the windows already open were applied (`movedAtOnce` is that apply's count).
    // Starts what is missing; `finished` is called once, on a later turn of the queue at the
    // earliest when something was started, at once when nothing was. `progress` is called when the
    // run starts waiting and whenever the count of placed windows changes. `scope`, when given,
    // holds for the whole run instead of the scope callback's answer at each look.
    void start(const Workspace& workspace, std::int64_t movedAtOnce, ProgressHandler progress,
               FinishedHandler finished, std::optional<DesktopScope> scope = std::nullopt);

    // The applications of `workspace` to start: those with fewer windows in `live` than entries,
    // each once, in the order of their first entry.
    static std::vector<std::string> missingApplications(const Workspace& workspace,
                                                        const std::vector<LiveWindow>& live);

    // Looks at the windows on the next turn of the queue rather than at the next poll (a window
    // appeared or changed). Several calls before that turn make one look.
    void windowsChanged();

    // Ends the run without reporting it.
    void cancel();
    bool running() const;

private:
    struct Run;
    void look();
    void schedule();
    void lookSoon();
    void finish();

    WindowBackend& backend_;
    AppLauncher& launcher_;
    MainQueue& queue_;
    ScopeProvider scope_;
    DisplaysProvider displays_;
    OnScreenProvider onScreen_;
    Timing timing_;
    WindowWatch* watch_ = nullptr;
    std::unique_ptr<Run> run_;
};

} // namespace vantrel::core
