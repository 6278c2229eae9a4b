/*
 * Drives LaunchingApply, which starts the applications a workspace lacks windows for and places
 * each window on its saved frame as it appears. The fixture builds it lazily over a scripted
 * window backend, a recording launcher and a manual main queue. Time passes only when runFor or
 * advance moves the queue clock, so every poll and deadline runs at a known moment. start records
 * each progress report and fails the test if an outcome arrives twice. The tests then add
 * applications and windows to the backend by hand and step the queue to see what is moved, waited
 * for and reported.
 */
#include "core/launch/LaunchingApply.h"

#include "core/engine/OutcomeText.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/fakes/ManualWindowWatch.h"
#include "tests/fakes/RecordingAppLauncher.h"
#include "tests/fakes/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantrel::core {
namespace {
using fakes::ScriptedWindowBackend;

// The only display the displays callback returns, and every workspace entry names it as MAIN.
const DisplayInfo mainDisplay{"MAIN", {0, 0, 1920, 1080}, true, "Built-in"};
// A frame unlike every saved one, where new windows open before they are placed.
const Rect anywhere{500, 500, 300, 200};

// Two windows of an editor and one of a terminal.
Workspace desk()
{
    Workspace workspace;
    workspace.name = "Desk";
    workspace.displaySignature = {"MAIN"};
    // The editor's two entries are not adjacent, yet missingApplications still lists the editor
    // once, ahead of the terminal.
    workspace.windows = {
        {"org.example.Editor", "Editor", "one", "MAIN", {10, 20, 800, 600}},
        {"org.example.Term", "Terminal", "three", "MAIN", {100, 700, 640, 300}},
        {"org.example.Editor", "Editor", "two", "MAIN", {900, 20, 600, 400}},
    };
    return workspace;
}

class LaunchingApplyTest : public ::testing::Test {
protected:
    // Built on first use, so a test may change timing_ before the first call. The scope callback
    // reads scope_ each time it is called, so a later change to scope_ is visible to it.
    LaunchingApply& launching()
    {
        if (!made_) {
            made_.emplace(backend_, launcher_, queue_, [this] { return scope_; }, [] { return std::vector{mainDisplay}; },
                         backend_.onScreenProvider(), timing_);
        }
        return *made_;
    }
    // movedAtOnce is the number of windows the caller already placed, and it comes back as the
    // first count of the outcome.
    void start(const Workspace& workspace, std::int64_t movedAtOnce = 0)
    {
        launching().start(
            workspace, movedAtOnce, [this](const LaunchProgress& p) { progress_.push_back(p); },
            [this](const LaunchOutcome& o) {
                EXPECT_FALSE(outcome_) << "reported twice";
                outcome_ = o;
            });
    }
    // Runs the queue in poll steps until the run reported or `seconds` passed.
    void runFor(double seconds)
    {
        for (double t = 0; t < seconds && !outcome_; t += timing_.poll)
            queue_.advance(timing_.poll);
    }
    Rect frameOf(ScriptedWindowBackend::App& app, std::size_t position) { return app.window(position).frame; }

    ScriptedWindowBackend backend_;
    fakes::RecordingAppLauncher launcher_;
    fakes::ManualMainQueue queue_;
    DesktopScope scope_ = DesktopScope::currentOnly;
    LaunchingApply::Timing timing_;
    // Empty until launching() first builds it.
    std::optional<LaunchingApply> made_;
    std::vector<LaunchProgress> progress_;
    // Set by the outcome callback passed in start, where a second report fails the test.
    std::optional<LaunchOutcome> outcome_;
};

TEST(LaunchingApplyMissing, ApplicationsWithFewerWindowsThanEntriesEachOnceInEntryOrder)
{
    auto window = [](const char* bundleID) { return LiveWindow{"1:0", bundleID, "", "", {}}; };
    const LiveWindow editor = window("org.example.Editor");
    const LiveWindow term = window("org.example.Term");
    const LiveWindow other = window("org.example.Other");
    // An application is missing when it has fewer live windows than the workspace has entries for
    // it. With editor and term open, the editor has one window against two entries, so only it is
    // listed. Three editor windows against two entries leave only the terminal missing.
    const struct {
        const char* label;
        std::vector<LiveWindow> live;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing open", {}, {"org.example.Editor", "org.example.Term"}},
        {"one of two editor windows", {editor, term}, {"org.example.Editor"}},
        {"everything open", {term, editor, editor}, {}},
        {"more windows than entries", {editor, editor, editor}, {"org.example.Term"}},
        {"other applications do not count", {other, other, other}, {"org.example.Editor", "org.example.Term"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LaunchingApply::missingApplications(desk(), c.live), c.expected);
    }
}

TEST_F(LaunchingApplyTest, StartsEachMissingApplicationOnceAndPlacesItsWindowsAsTheyAppear)
{
    start(desk());

    // Both applications are started inside start, before any queue work runs.
    EXPECT_EQ(launcher_.launched, (std::vector<std::string>{"org.example.Editor", "org.example.Term"}));
    ASSERT_FALSE(outcome_) << "waits for the windows";
    ASSERT_EQ(progress_.size(), 1u);
    // By these rows the counts read as applications started, windows placed so far and windows
    // awaited: two, none and three.
    EXPECT_EQ(progress_.back(), (LaunchProgress{"Desk", 2, 0, 3}));

    // The editor brings its second window first, where the window manager put it.
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("two", anywhere);
    runFor(0.2);
    EXPECT_EQ(frameOf(editor, 0), (Rect{900, 20, 600, 400})) << "paired by title";
    EXPECT_EQ(progress_.back(), (LaunchProgress{"Desk", 2, 1, 3}));

    editor.addWindow("one", anywhere);
    backend_.addApp(200, "org.example.Term", "Terminal").addWindow("three", anywhere);
    runFor(1);

    ASSERT_TRUE(outcome_);
    // By the rows of this file, the outcome counts are windows moved at once, applications
    // started, windows placed and windows that never appeared. These are followed by the
    // applications without a launch entry and those that failed to start.
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 0, 2, 3, 0, {}, {}}));
    EXPECT_EQ(frameOf(editor, 1), (Rect{10, 20, 800, 600}));
    EXPECT_EQ(frameOf(*backend_.app(200), 0), (Rect{100, 700, 640, 300}));
    EXPECT_EQ(launcher_.launched.size(), 2u) << "each application once";
    EXPECT_EQ(queue_.pendingCount(), 0u) << "no look and no deadline is left behind";
    EXPECT_EQ(progress_.back(), (LaunchProgress{"Desk", 2, 3, 3}));
}

TEST_F(LaunchingApplyTest, WindowsAlreadyOpenAreNotWaitedForAndCompleteApplicationsAreNotStarted)
{
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("one", {10, 20, 800, 600}); // applied at once by the caller
    backend_.addApp(200, "org.example.Term", "Terminal").addWindow("three", {100, 700, 640, 300});
    // Two entries are already in place and passed as movedAtOnce. Only the editor lacks a window,
    // so only it starts, and one window is awaited.
    start(desk(), 2);

    EXPECT_EQ(launcher_.launched, (std::vector<std::string>{"org.example.Editor"}));
    EXPECT_EQ(progress_.back(), (LaunchProgress{"Desk", 1, 0, 1}));
    editor.addWindow("two", anywhere);
    runFor(1);

    ASSERT_TRUE(outcome_);
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 2, 1, 1, 0, {}, {}}));
    EXPECT_EQ(frameOf(editor, 1), (Rect{900, 20, 600, 400}));

    // Everything is open now: a second apply starts nothing and reports at once.
    outcome_.reset();
    launcher_.launched.clear();
    // Every application now has all its windows, so nothing is missing and the outcome is reported
    // from inside start with all counts zero.
    start(desk());
    EXPECT_TRUE(launcher_.launched.empty());
    ASSERT_TRUE(outcome_);
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 0, 0, 0, 0, {}, {}}));
}

TEST_F(LaunchingApplyTest, ApplicationsThatCannotBeStartedAreReportedAndNotWaitedFor)
{
    launcher_.results = {{"org.example.Editor", LaunchResult::noDesktopEntry},
                        {"org.example.Term", LaunchResult::failed}};
    // Both launches fail, so there is nothing to wait for. The outcome is reported inside start,
    // no progress is sent, and nothing is left on the queue.
    start(desk(), 0);

    ASSERT_TRUE(outcome_) << "reported at once";
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 0, 0, 0, 0, {"org.example.Editor"}, {"org.example.Term"}}));
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(queue_.pendingCount(), 0u);
    // The text gives the counts first, then the application with no launch entry and the one that
    // failed to start.
    EXPECT_EQ(OutcomeText::forLaunch(*outcome_),
              "Desk: 0ウィンドウを移動、0個のアプリを起動、0ウィンドウを配置、起動方法が見つからないアプリ: "
              "org.example.Editor、起動できなかったアプリ: org.example.Term");
}

TEST_F(LaunchingApplyTest, AnApplicationHasItsOwnTimeToBringItsWindows)
{
    start(desk());
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("one", anywhere); // its second window never comes
    backend_.addApp(200, "org.example.Term", "Terminal").addWindow("three", anywhere);

    // perApplication is the time each started application gets to bring its windows, so one second
    // short of it the run still waits for the editor's second window.
    runFor(timing_.perApplication - 1);
    ASSERT_FALSE(outcome_) << "still within the editor's time";
    EXPECT_EQ(progress_.back(), (LaunchProgress{"Desk", 2, 2, 3}));
    // Past that time the absent window is counted as missing, and the run reports.
    runFor(2);

    ASSERT_TRUE(outcome_);
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 0, 2, 2, 1, {}, {}}));
    EXPECT_EQ(queue_.pendingCount(), 0u);
    EXPECT_EQ(OutcomeText::forLaunch(*outcome_),
              "Desk: 0ウィンドウを移動、2個のアプリを起動、2ウィンドウを配置、1ウィンドウは現れませんでした");
}

TEST_F(LaunchingApplyTest, AWindowThatRefusesToMoveIsLeftAfterAFewTries)
{
    Workspace one = desk();
    // Keeping only the first entry leaves one editor window to place.
    one.windows.resize(1);
    start(one);
    // The scripted window ignores both moves and resizes, so every attempt leaves it where it
    // opened.
    backend_.addApp(100, "org.example.Editor", "Editor").addWindow("one", anywhere, {.refusesMove = true, .refusesResize = true});

    runFor(2);

    ASSERT_TRUE(outcome_) << "not kept waiting for the application's whole time";
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 0, 1, 0, 1, {}, {}}));
    std::size_t moves = 0;
    for (const auto& call : backend_.setFramesCalls())
        moves += call.moves.size();
    // One setFrames call may carry several moves. Summed over all calls, the window was tried
    // exactly movesPerWindow times before it was counted as missing.
    EXPECT_EQ(moves, static_cast<std::size_t>(timing_.movesPerWindow));
}

TEST_F(LaunchingApplyTest, AWindowEventLooksAtOnceWithoutWaitingForThePoll)
{
    // A ten-second poll cannot fire while the clock stays at zero, so only windowsChanged can
    // cause the looks below.
    timing_.poll = 10;
    Workspace one = desk();
    one.windows.resize(1);
    start(one);
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("one", anywhere);

    launching().windowsChanged();
    queue_.runPending(); // moves it
    launching().windowsChanged();
    queue_.runPending(); // sees it in place

    ASSERT_TRUE(outcome_);
    EXPECT_EQ(outcome_->placed, 1);
    // The clock never moved, so both looks came from windowsChanged and not from a poll.
    EXPECT_EQ(queue_.now(), 0);
}

TEST_F(LaunchingApplyTest, ANewRunEndsTheOneBeforeWhichReportsWhatItCameTo)
{
    start(desk());
    ASSERT_FALSE(outcome_);
    launching().cancel();
    EXPECT_FALSE(launching().running());
    // Running past every deadline checks that cancel removed the queued work, not merely that it
    // stopped reporting.
    runFor(timing_.perApplication + 1);
    EXPECT_FALSE(outcome_) << "a cancelled run reports nothing";
    EXPECT_EQ(queue_.pendingCount(), 0u);

    // Whoever waits for the earlier run (a command line client) hears how far it came.
    std::vector<LaunchOutcome> earlier;
    // This run has no progress callback, and its outcome goes to earlier, apart from outcome_,
    // which the next start fills.
    launching().start(desk(), 0, nullptr, [&](const LaunchOutcome& o) { earlier.push_back(o); });
    backend_.addApp(100, "org.example.Editor", "Editor").addWindow("one", {10, 20, 800, 600});
    runFor(0.2);
    // Starting again ends the first run, which reports what it reached: two applications started,
    // one window placed and two not there.
    start(desk());
    ASSERT_EQ(earlier.size(), 1u) << "told when the new run starts";
    EXPECT_EQ(earlier[0], (LaunchOutcome{"Desk", 0, 2, 1, 2, {}, {}}));
    // Nothing else appears, so the new run ends at its deadline with two windows missing.
    runFor(timing_.perApplication + 1);
    ASSERT_TRUE(outcome_);
    EXPECT_EQ(outcome_->missing, 2);
    EXPECT_EQ(earlier.size(), 1u) << "reported once";
}

using fakes::ManualWindowWatch;

TEST_F(LaunchingApplyTest, WithAWindowWatchItLooksOnlyWhenAWindowChanged)
{
    ManualWindowWatch watch;
    // With a watch attached, looks come from the first look and from watch reports only, not from
    // polls.
    launching().watchWindowsWith(&watch);
    Workspace editor = desk();
    std::erase_if(editor.windows, [](const WindowEntry& entry) { return entry.bundleID != "org.example.Editor"; });
    // The first window is there before the watch could tell: the first look finds it.
    launcher_.onStart = [&](const std::string&) {
        backend_.addApp(100, "org.example.Editor", "Editor").addWindow("one", anywhere);
    };
    start(editor);
    ASSERT_TRUE(watch.watching()) << "watched from before the start";
    // The first look places the window that the launcher's onStart opened during start.
    queue_.runPending();
    EXPECT_EQ(frameOf(*backend_.app(100), 0), (Rect{10, 20, 800, 600}));
    EXPECT_EQ(progress_.back(), (LaunchProgress{"Desk", 1, 1, 2}));
    // listings() records each look at the backend, so counting its entries shows when looks
    // happen.
    const std::size_t looks = backend_.listings().size();

    // Most of the application's time passes without a report, and no look runs.
    queue_.advance(timing_.perApplication - 1);
    EXPECT_EQ(backend_.listings().size(), looks) << "no look without a change";
    ASSERT_FALSE(outcome_);

    // The second window appears: several reports of it make one look (and one after its move).
    backend_.app(100)->addWindow("two", anywhere);
    watch.report();
    watch.report();
    watch.report();
    queue_.runPending();
    // Two looks: one for the three merged reports, which moves the window, and one that finds it
    // in place and ends the run.
    EXPECT_EQ(backend_.listings().size(), looks + 2);
    ASSERT_TRUE(outcome_);
    EXPECT_EQ(*outcome_, (LaunchOutcome{"Desk", 0, 1, 2, 0, {}, {}}));
    EXPECT_EQ(frameOf(*backend_.app(100), 1), (Rect{900, 20, 600, 400}));
    // The watch is stopped when the run ends, and it was started just once for the run.
    EXPECT_FALSE(watch.watching()) << "not watched once the run is over";
    EXPECT_EQ(watch.starts, 1);
    EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(LaunchingApplyTest, AScopeGivenAtTheStartHoldsForTheWholeRun)
{
    Workspace one = desk();
    one.windows.resize(1);
    // The scope is passed to start here, and the run keeps it even though the scope callback later
    // returns another scope.
    launching().start(one, 0, nullptr, [this](const LaunchOutcome& o) { outcome_ = o; }, DesktopScope::currentOnly);
    scope_ = DesktopScope::acrossDesktops; // the setting changes while the run waits
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    // The editor's first window sits on desktop 1, and under currentOnly the run must leave it
    // where it is.
    editor.addWindow("old", {1, 1, 300, 200}, {.desktop = 1});
    editor.addWindow("one", anywhere);
    runFor(1);

    ASSERT_TRUE(outcome_);
    EXPECT_EQ(frameOf(editor, 0), (Rect{1, 1, 300, 200})) << "the other desktop stays out of the run";
}

TEST_F(LaunchingApplyTest, AWindowOnAnotherDesktopNeitherMovesNorTakesAnEntry)
{
    Workspace one = desk();
    one.windows.resize(1);
    start(one);
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    // The old window comes first in the editor's list, but it is on another desktop, so it is
    // skipped and the new window takes the entry.
    editor.addWindow("old", {1, 1, 300, 200}, {.desktop = 1});
    editor.addWindow("one", anywhere);
    runFor(1);

    ASSERT_TRUE(outcome_);
    EXPECT_EQ(outcome_->placed, 1);
    EXPECT_EQ(frameOf(editor, 0), (Rect{1, 1, 300, 200}));
    EXPECT_EQ(frameOf(editor, 1), (Rect{10, 20, 800, 600}));
}

// A window that opens goes to the desktop its entry saved across desktops; on the current
// desktop alone, it stays on the current desktop.
TEST_F(LaunchingApplyTest, AWindowThatOpensGoesToItsSavedDesktopAcrossDesktops)
{
    // Each scope gets its own backend and queue, so the two runs share no windows or pending work.
    for (const DesktopScope scope : {DesktopScope::acrossDesktops, DesktopScope::currentOnly}) {
        const bool across = scope == DesktopScope::acrossDesktops;
        SCOPED_TRACE(across ? "across desktops" : "current desktop");
        ScriptedWindowBackend backend;
        backend.setReportsStates(true);
        fakes::ManualMainQueue queue;
        LaunchingApply launching(backend, launcher_, queue, [scope] { return scope; },
                                 [] { return std::vector{mainDisplay}; }, backend.onScreenProvider(), timing_);
        Workspace one = desk();
        one.windows.resize(1);
        // The entry saves desktop 2, while the new window opens on desktop 0, where currentOnly
        // leaves it.
        one.windows[0].state.desktop = 2;
        std::optional<LaunchOutcome> outcome;
        launching.start(one, 0, nullptr, [&](const LaunchOutcome& o) { outcome = o; });
        auto& editor = backend.addApp(100, "org.example.Editor", "Editor");
        editor.addWindow("one", anywhere);
        for (double t = 0; t < 1 && !outcome; t += timing_.poll)
            queue.advance(timing_.poll);

        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->placed, 1);
        EXPECT_EQ(editor.window(0).frame, (Rect{10, 20, 800, 600}));
        EXPECT_EQ(editor.window(0).desktop, across ? 2 : 0);
    }
}

} // namespace
} // namespace vantrel::core
