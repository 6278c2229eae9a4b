/*
 * Exercises WindowEngine::apply and applyAsync against a scripted window backend that records
 * every call, listing, batch of frame moves and restack. An apply lists the live windows of the
 * workspace's applications, asks for the on-screen list, then sends one batch of moves. When
 * desktops are in scope and a matched window sits on another desktop, it first pulls those windows
 * one point off their targets onto this desktop, lists again and sends a final batch, reporting
 * the larger of the two moved counts. Reports count windows moved, not placed, in place and left
 * on other desktops, and flag a lost window system; the async form must give the same counts.
 */
#include "core/engine/WindowEngine.h"

#include "tests/fakes/ScriptedWindowBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {
using fakes::ScriptedWindowBackend;
using fakes::ScriptedWindowOptions;


using ::testing::ElementsAre;
using CallKind = ScriptedWindowBackend::CallKind;

// The one display, MAIN, is 1000 by 800 and sits at the origin, so in these tests an entry's
// relative frame is also its screen frame.
const DisplayInfo mainDisplay{"MAIN", {0, 0, 1000, 800}, true, "Built-in"};

// Builds an entry saved on MAIN for the given bundle ID and title, with a fixed application name.
WindowEntry entry(std::string bundleID, std::string title, Rect relative)
{
    return WindowEntry{std::move(bundleID), "App", std::move(title), "MAIN", relative};
}

class WindowEngineApplyTest : public ::testing::Test {
protected:
    ScriptedWindowBackend backend_;
    int displayCalls_ = 0;

    // Uses the backend's own on-screen provider.
    ApplyReport apply(const Workspace& workspace, DesktopScope scope)
    {
        return apply(workspace, scope, backend_.onScreenProvider());
    }

    // Every apply through the fixture counts its display lookups, so a test can check that
    // displays are read once per apply.
    ApplyReport apply(const Workspace& workspace, DesktopScope scope, const OnScreenProvider& onScreen)
    {
        return WindowEngine::apply(workspace, backend_, scope, onScreen, [this] {
            ++displayCalls_;
            return std::vector<DisplayInfo>{mainDisplay};
        });
    }

    // Window ids in batch order; an id is the owner's key and the window's index, for example 10:0
    // for the first window added to app 10.
    static std::vector<std::string> movedIds(const ScriptedWindowBackend::SetFramesCall& batch)
    {
        std::vector<std::string> ids;
        for (const WindowMove& move : batch.moves)
            ids.push_back(move.window.id);
        return ids;
    }
};

TEST_F(WindowEngineApplyTest, ListsOnlyTheWorkspacesApplicationsAndMovesWindowsNotInPlace)
{
    auto& editor = backend_.addApp(10, "org.example.Editor", "Editor");
    auto& moving = editor.addWindow("a.txt", {500, 500, 100, 100});
    auto& inPlace = editor.addWindow("b.txt", {20, 30, 400, 300});
    auto& other = backend_.addApp(20, "org.example.Other", "Other").addWindow("x", {1, 1, 1, 1});
    const Workspace workspace{"Desk", {"MAIN"},
                              {entry("org.example.Editor", "a.txt", {10, 10, 300, 200}),
                               entry("org.example.Editor", "b.txt", {20, 30, 400, 300}),
                               entry("org.example.Gone", "y", {0, 0, 50, 50})},
                              std::nullopt};

    // Only a.txt moves: b.txt already stands at its target, the Gone entry has no window, and
    // Other's window is never matched.
    EXPECT_EQ(apply(workspace, DesktopScope::currentOnly).moved, 1);

    EXPECT_EQ(moving.frame, (Rect{10, 10, 300, 200}));
    EXPECT_EQ(inPlace.acceptedMoves, 0);
    EXPECT_EQ(other.acceptedMoves, 0);
    // One listing, one on-screen query and one batch; with every window on this desktop there is
    // no second pass.
    EXPECT_THAT(backend_.callKinds(), ElementsAre(CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames));
    // The listing is limited to the workspace's bundle IDs, including one with no running
    // application.
    EXPECT_EQ(backend_.listings()[0].onlyBundleIDs, (BundleIdSet{"org.example.Editor", "org.example.Gone"}));
    EXPECT_EQ(displayCalls_, 1);
}

// Every window of the layout is accounted for: moved when its frame changed, wholly or in part
// (held by its minimum size, keeping its size); not placed when it does not stand at its target;
// in place when it already did; left when it is on another desktop and only this one takes part.
TEST_F(WindowEngineApplyTest, ReportsWhatBecameOfEveryWindow)
{
    struct Case {
        const char* name;
        ScriptedWindowOptions options;
        Rect frame;
        DesktopScope scope;
        ApplyReport expected;
    };
    const Rect away{500, 500, 100, 100};
    // A window that refuses both move and resize is not placed. A minimum width of 400 against a
    // 300 target still moves it, but short of its target, so it counts as both moved and not
    // placed. On desktop 2 under currentOnly it is only counted as left. Across desktops it is
    // pulled, so even a window already at its frame counts as moved.
    const Case cases[] = {
        {"lands", {}, away, DesktopScope::currentOnly, {.moved = 1}},
        {"refuses everything", {.refusesMove = true, .refusesResize = true}, away, DesktopScope::currentOnly,
         {.notPlaced = 1}},
        {"held by its minimum size", {.minWidth = 400}, {500, 500, 400, 100}, DesktopScope::currentOnly,
         {.moved = 1, .notPlaced = 1}},
        {"keeps its size", {.refusesResize = true}, away, DesktopScope::currentOnly, {.moved = 1, .notPlaced = 1}},
        {"already in place", {}, {0, 0, 300, 200}, DesktopScope::currentOnly, {.inPlace = 1}},
        {"on another desktop", {.desktop = 2}, away, DesktopScope::currentOnly, {.onOtherDesktops = 1}},
        {"pulled from another desktop", {.desktop = 2}, away, DesktopScope::acrossDesktops, {.moved = 1}},
        {"in place on another desktop", {.desktop = 2}, {0, 0, 300, 200}, DesktopScope::acrossDesktops, {.moved = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWindowBackend local;
        local.addApp(10, "a", "A").addWindow("w", c.frame, c.options);
        local.addApp(20, "b", "B").addWindow("unrelated", {700, 700, 50, 50}); // this desktop is not empty
        // Each row gets a fresh backend, so counts never carry over from the row before.
        const Workspace workspace{"Desk", {}, {entry("a", "w", {0, 0, 300, 200})}, std::nullopt};
        EXPECT_EQ(WindowEngine::apply(workspace, local, c.scope, local.onScreenProvider(),
                                      [] { return std::vector<DisplayInfo>{mainDisplay}; }),
                  c.expected);
    }
}

// The X server may end at any point of an apply: before the listing, or while the windows of
// other desktops are on their way. Either way the apply says so and stops.
TEST_F(WindowEngineApplyTest, ALostWindowSystemIsReportedAndEndsTheApply)
{
    auto& app = backend_.addApp(10, "a", "A");
    app.addWindow("doc", {500, 500, 100, 100}, {.desktop = 3});
    app.addWindow("notes", {600, 600, 100, 100});
    const Workspace workspace{"Desk", {},
                              {entry("a", "doc", {10, 10, 300, 200}), entry("a", "notes", {400, 10, 300, 200})},
                              std::nullopt};

    // Deferred moves keep each batch in flight until completeMoves, which leaves a point at which
    // to lose the window system mid-apply.
    backend_.setDeferredMoves(true);
    std::optional<ApplyReport> report;
    WindowEngine::applyAsync(workspace, backend_, DesktopScope::acrossDesktops, backend_.onScreenProvider(),
                             [] { return std::vector<DisplayInfo>{mainDisplay}; },
                             [&](const ApplyReport& r) { report = r; });
    // Lost while the pull batch for doc, on desktop 3, is still in flight.
    backend_.loseWindowSystem();
    // Settling that batch gives a report flagged as lost, and the apply ends instead of listing
    // again.
    ASSERT_TRUE(backend_.completeMoves());
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->windowSystemLost);
    EXPECT_EQ(backend_.listings().size(), 1u) << "nothing is listed again once the display is gone";

    backend_.setDeferredMoves(false);
    // Without deferral the loss is already there before the listing, and the waiting apply reports
    // it too.
    EXPECT_TRUE(apply(workspace, DesktopScope::currentOnly).windowSystemLost);
}

TEST_F(WindowEngineApplyTest, AnEmptyWorkspaceListsNothingAndMovesNothing)
{
    backend_.addApp(10, "a", "A").addWindow("w", {500, 500, 100, 100});
    // An empty workspace still lists once, with an empty bundle filter, and sends no moves.
    EXPECT_EQ(apply(Workspace{"Empty", {}, {}, std::nullopt}, DesktopScope::acrossDesktops).moved, 0);
    ASSERT_FALSE(backend_.listings().empty());
    EXPECT_EQ(backend_.listings()[0].onlyBundleIDs, BundleIdSet{});
    EXPECT_EQ(backend_.totalMoved(), 0);
}

TEST_F(WindowEngineApplyTest, CurrentOnlyLeavesOtherDesktopsAloneAndTheirWindowsClaimNothing)
{
    auto& app = backend_.addApp(10, "a", "A");
    auto& away = app.addWindow("doc", {500, 500, 100, 100}, {.desktop = 3});
    auto& here = app.addWindow("other", {600, 600, 100, 100});
    const Workspace workspace{"Desk", {}, {entry("a", "doc", {10, 10, 300, 200})}, std::nullopt};

    // Under currentOnly the off-desktop doc window is left out before matching, so the entry goes
    // to the app's visible window despite its other title.
    EXPECT_EQ(apply(workspace, DesktopScope::currentOnly).moved, 1);
    EXPECT_EQ(here.frame, (Rect{10, 10, 300, 200})); // took the entry the away window would have taken
    EXPECT_EQ(away.frame, (Rect{500, 500, 100, 100}));
    EXPECT_EQ(away.desktop, 3);
}

TEST_F(WindowEngineApplyTest, AcrossDesktopsPullsOffDesktopWindowsOnePointOffThenOntoTheTarget)
{
    auto& app = backend_.addApp(10, "a", "A");
    auto& away = app.addWindow("doc", {10, 10, 300, 200}, {.desktop = 3}); // in place, elsewhere
    auto& here = app.addWindow("notes", {400, 10, 300, 200});               // in place, here
    const Workspace workspace{"Desk", {},
                              {entry("a", "doc", {10, 10, 300, 200}), entry("a", "notes", {400, 10, 300, 200})},
                              std::nullopt};

    EXPECT_EQ(apply(workspace, DesktopScope::acrossDesktops).moved, 1); // the larger of 1 and 1, not the sum

    // Two passes: after the pull batch the engine lists again but asks for the on-screen list only
    // once.
    EXPECT_THAT(backend_.callKinds(), ElementsAre(CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames,
                                                 CallKind::liveWindows, CallKind::setFrames));
    const auto& batches = backend_.setFramesCalls();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_THAT(movedIds(batches[0]), ElementsAre("10:0"));
    // The pull aims one point off the target, 10,10 becoming 11,11, which leaves the window off
    // its target so the final batch moves it onto 10,10.
    EXPECT_EQ(batches[0].moves[0].frame, (Rect{11, 11, 300, 200}));
    EXPECT_THAT(movedIds(batches[1]), ElementsAre("10:0"));
    EXPECT_EQ(batches[1].moves[0].frame, (Rect{10, 10, 300, 200}));
    // The second listing is again limited to the workspace's bundle IDs.
    EXPECT_EQ(backend_.listings()[1].onlyBundleIDs, BundleIdSet{"a"});

    EXPECT_EQ(away.frame, (Rect{10, 10, 300, 200}));
    // Pulled windows end on the current desktop, 0 in this backend.
    EXPECT_EQ(away.desktop, 0);
    // notes was visible and already in place, so no move was accepted for it.
    EXPECT_EQ(here.acceptedMoves, 0);
}

TEST_F(WindowEngineApplyTest, AcrossDesktopsReturnsTheLargerPassNotTheSum)
{
    struct Case {
        const char* name;
        ScriptedWindowOptions awayOptions;
        Rect awayFrame;
        Rect visibleFrame;
        std::int64_t expected;
        std::int64_t first;
        std::int64_t final;
    };
    const Case cases[] = {
        // Two off-desktop windows and one visible window, none in place: 2, then 3.
        {"final pass larger", {.desktop = 3}, {700, 700, 50, 50}, {900, 900, 50, 50}, 3, 2, 3},
        // A window that keeps its position but takes the size: counted in the first pass, then in
        // place (its position already was the target); the visible window is in place too.
        {"first pass larger", {.refusesMove = true, .desktop = 3}, {10, 10, 1, 1}, {30, 30, 300, 200}, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWindowBackend local;
        auto& app = local.addApp(10, "a", "A");
        app.addWindow("one", c.awayFrame, c.awayOptions);
        app.addWindow("two", {800, 800, 50, 50}, {.desktop = 2});
        app.addWindow("three", c.visibleFrame);
        const Workspace workspace{"Desk", {},
                                  {entry("a", "one", {10, 10, 300, 200}), entry("a", "two", {20, 20, 300, 200}),
                                   entry("a", "three", {30, 30, 300, 200})},
                                  std::nullopt};

        const std::int64_t moved = WindowEngine::apply(workspace, local, DesktopScope::acrossDesktops,
                                                       local.onScreenProvider(),
                                                       [] { return std::vector<DisplayInfo>{mainDisplay}; })
                                       .moved;
        // Each batch carries its own report; the first counts the pulled windows, the final the
        // whole layout.
        ASSERT_EQ(local.setFramesCalls().size(), 2u);
        EXPECT_EQ(local.setFramesCalls()[0].report.moved, c.first);
        EXPECT_EQ(local.setFramesCalls()[1].report.moved, c.final);
        // The apply reports the larger pass, not the sum: 3 rather than 2 + 3, and 2 rather than 2
        // + 1.
        EXPECT_EQ(moved, c.expected);
    }
}

TEST_F(WindowEngineApplyTest, AcrossDesktopsPullsOnlyOffDesktopWindowsThatTookAnEntry)
{
    // A client with no pid, under the same bundle ID a as app 10, so the workspace's entries can
    // match it.
    backend_.addAppWithoutPid("client-0x400001", "a", "A").addWindow("no pid", {900, 900, 50, 50});
    auto& app = backend_.addApp(10, "a", "A");
    app.addWindow("here", {900, 900, 50, 50});
    app.addWindow("away", {800, 800, 50, 50}, {.desktop = 1});
    auto& spare = app.addWindow("spare", {700, 700, 50, 50}, {.desktop = 1}); // no entry left for it
    const Workspace workspace{"Desk", {},
                              {entry("a", "here", {0, 0, 100, 100}), entry("a", "away", {100, 0, 100, 100}),
                               entry("a", "no pid", {200, 0, 100, 100})},
                              std::nullopt};

    // here, away and the no-pid window each take an entry and move, giving 3.
    EXPECT_EQ(apply(workspace, DesktopScope::acrossDesktops).moved, 3);

    const auto& batches = backend_.setFramesCalls();
    ASSERT_EQ(batches.size(), 2u);
    // The window without a pid counts as visible, so only "away" is pulled.
    EXPECT_THAT(movedIds(batches[0]), ElementsAre("10:1"));
    // away's target 100,0 is pulled one point off, to 101,1.
    EXPECT_EQ(batches[0].moves[0].frame, (Rect{101, 1, 100, 100}));
    // The final batch moves every window that took an entry, the no-pid window included.
    EXPECT_THAT(movedIds(batches[1]), ElementsAre("client-0x400001:0", "10:0", "10:1"));
    // spare took no entry, so it is neither pulled nor moved and stays on desktop 1.
    EXPECT_EQ(spare.desktop, 1);
}

// Across desktops, a window whose entry saved its desktop goes back to that desktop in the one
// pass (in place there, it stays); an entry saved without one still gathers its window. On the
// current desktop alone, saved desktops are not looked at.
TEST_F(WindowEngineApplyTest, WindowsSavedWithTheirDesktopGoBackToItAcrossDesktops)
{
    struct Case {
        const char* name;
        DesktopScope scope;
        int awayDesktop;    // where the window of the entry saved on desktop 3 stands
        bool olderEntry;    // another window, saved without a desktop, stands on desktop 1
        std::vector<CallKind> calls;
        int awayEndsOn;
        bool reportsDesktops = true;
    };
    const std::vector<CallKind> onePass{CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames};
    const std::vector<CallKind> twoPasses{CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames,
                                          CallKind::liveWindows, CallKind::setFrames};
    // In place on desktop 3 the window needs no move. With olderEntry, notes must be gathered, so
    // a second pass runs, yet mail still goes straight back to desktop 3. When the backend does
    // not report states, mail is pulled in two passes like any off-desktop window and ends on
    // desktop 0.
    const Case cases[] = {
        {"returns to its desktop", DesktopScope::acrossDesktops, 1, false, onePass, 3},
        {"in place on its desktop", DesktopScope::acrossDesktops, 3, false,
         {CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames}, 3},
        {"next to a gathered window", DesktopScope::acrossDesktops, 1, true, twoPasses, 3},
        {"current desktop only", DesktopScope::currentOnly, 1, false, onePass, 1},
        {"a window system that does not tell desktops", DesktopScope::acrossDesktops, 1, false, twoPasses, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWindowBackend local;
        local.setReportsStates(c.reportsDesktops);
        local.addApp(99, "other", "Other").addWindow("here", {0, 0, 50, 50}); // an on-screen list to go by
        auto& app = local.addApp(10, "a", "A");
        auto& away = app.addWindow("mail", {10, 10, 300, 200}, {.desktop = c.awayDesktop});
        Workspace workspace{"Desk", {}, {entry("a", "mail", {10, 10, 300, 200})}, std::nullopt};
        // Only mail's entry carries a saved desktop, 3.
        workspace.windows[0].state.desktop = 3;
        if (c.olderEntry) {
            app.addWindow("notes", {400, 10, 300, 200}, {.desktop = 1});
            workspace.windows.push_back(entry("a", "notes", {400, 10, 300, 200}));
        }
        const ApplyReport report = WindowEngine::apply(workspace, local, c.scope, local.onScreenProvider(),
                                                       [] { return std::vector<DisplayInfo>{mainDisplay}; });
        EXPECT_EQ(local.callKinds(), c.calls);
        // Under currentOnly the saved desktop is ignored and mail stays on desktop 1.
        EXPECT_EQ(away.desktop, c.awayEndsOn);
        EXPECT_EQ(away.frame, (Rect{10, 10, 300, 200}));
        if (c.olderEntry) {
            EXPECT_EQ(app.window(1).desktop, 0); // gathered onto the current desktop
        }
        const bool awayMoved = c.scope == DesktopScope::acrossDesktops && c.awayDesktop != 3;
        for (const auto& batch : local.setFramesCalls()) {
            for (const WindowMove& move : batch.moves) {
                // Wherever mail appears in a batch it must carry desktop 3 and its exact target,
                // because a window with a saved desktop is sent straight back rather than pulled.
                if (move.window.title == "mail" && c.reportsDesktops) {
                    EXPECT_TRUE(awayMoved);
                    EXPECT_EQ(move.state.desktop, std::optional<std::uint32_t>(3));
                    EXPECT_EQ(move.frame, (Rect{10, 10, 300, 200})); // never pulled one point off
                }
            }
        }
        // mail is in place only across desktops when it already stands on desktop 3; a move gives
        // 0, and under currentOnly it is counted as left on another desktop.
        EXPECT_EQ(report.inPlace, awayMoved || c.scope == DesktopScope::currentOnly ? 0 : 1);
    }
}

// After the moves, the saved stacking order is restored when it is not kept, or when anything
// moved (a window manager may raise what it moves); windows in order and in place are left.
TEST_F(WindowEngineApplyTest, RestoresTheSavedStackingOrderAfterTheMoves)
{
    struct Case {
        const char* name;
        std::uint32_t termPlace;
        std::uint32_t calcPlace;
        Rect calcFrame;
        bool restacked;
    };
    const Rect calcSaved{500, 10, 200, 300};
    // Stacking numbers rise toward the top. The saved order puts the terminal, 0, below the
    // calculator, 1, so a live terminal at 5 above a calculator at 2 breaks it. A calculator moved
    // away from its saved frame forces a restack even when the order holds.
    const Case cases[] = {
        {"calculator below the terminal", 5, 2, calcSaved, true},
        {"in order, in place", 2, 5, calcSaved, false},
        {"in order, calculator moved", 2, 5, {0, 0, 200, 300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWindowBackend local;
        local.setReportsStates(true);
        auto& term = local.addApp(10, "term", "Terminal").addWindow("shell", {10, 10, 300, 200});
        auto& calc = local.addApp(20, "calc", "Calculator").addWindow("Calculator", c.calcFrame);
        term.stacking = c.termPlace;
        calc.stacking = c.calcPlace;
        Workspace workspace{"Desk", {},
                            {entry("term", "shell", {10, 10, 300, 200}), entry("calc", "Calculator", calcSaved)},
                            std::nullopt};
        workspace.windows[0].stacking = 0;
        workspace.windows[1].stacking = 1;

        const ApplyReport report = WindowEngine::apply(workspace, local, DesktopScope::acrossDesktops,
                                                       local.onScreenProvider(),
                                                       [] { return std::vector<DisplayInfo>{mainDisplay}; });
        if (c.restacked) {
            ASSERT_EQ(local.restackCalls().size(), 1u);
            // The restack lists windows bottom to top in saved order and is the last backend call.
            EXPECT_THAT(local.restackCalls()[0].bottomToTop, ElementsAre("10:0", "20:0"));
            EXPECT_EQ(local.callKinds().back(), CallKind::restack);
            EXPECT_LT(*term.stacking, *calc.stacking);
        } else {
            EXPECT_TRUE(local.restackCalls().empty());
        }
        // A moved calculator counts as moved and leaves only the terminal in place; otherwise both
        // are in place.
        EXPECT_EQ(report.moved, c.calcFrame == calcSaved ? 0 : 1);
        EXPECT_EQ(report.inPlace, c.calcFrame == calcSaved ? 2 : 1);
    }
}

TEST_F(WindowEngineApplyTest, WithNoOffDesktopWindowAcrossDesktopsIsOnePass)
{
    backend_.addApp(10, "a", "A").addWindow("w", {900, 900, 50, 50});
    const Workspace workspace{"Desk", {}, {entry("a", "w", {0, 0, 100, 100})}, std::nullopt};

    // No matched window is off this desktop, so across desktops still takes a single pass.
    EXPECT_EQ(apply(workspace, DesktopScope::acrossDesktops).moved, 1);
    EXPECT_THAT(backend_.callKinds(), ElementsAre(CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames));
}

TEST_F(WindowEngineApplyTest, WithoutAnOnScreenListEveryListedWindowTakesPartInOnePass)
{
    using OnScreen = std::optional<std::vector<OnScreenWindow>>;
    for (DesktopScope scope : {DesktopScope::currentOnly, DesktopScope::acrossDesktops}) {
        // Runs once with no list and once with an empty list.
        for (const OnScreen& list : {OnScreen{}, OnScreen{std::vector<OnScreenWindow>{}}}) {
            SCOPED_TRACE(std::string(rawValue(scope)) + (list ? ", empty list" : ", no list"));
            ScriptedWindowBackend local;
            auto& app = local.addApp(10, "a", "A");
            app.addWindow("here", {900, 900, 50, 50});
            app.addWindow("away", {900, 900, 50, 50}, {.desktop = 1});
            const Workspace workspace{"Desk", {}, {entry("a", "away", {0, 0, 100, 100}), entry("a", "here", {100, 0, 100, 100})},
                                      std::nullopt};
            int onScreenCalls = 0;
            // Without usable on-screen data every listed window counts as visible, so away takes
            // part directly, with no pull pass, and both windows move.
            const std::int64_t moved = WindowEngine::apply(
                workspace, local, scope,
                [&] {
                    ++onScreenCalls;
                    return list;
                },
                [] { return std::vector<DisplayInfo>{mainDisplay}; }).moved;
            EXPECT_EQ(moved, 2);
            // The provider is still asked exactly once per apply.
            EXPECT_EQ(onScreenCalls, 1);
            // No onScreenWindows call appears because the provider here is the test's own lambda,
            // not the backend's.
            EXPECT_THAT(local.callKinds(), ElementsAre(CallKind::liveWindows, CallKind::setFrames));
            // away, window 1 of app 10, reaches its target 0,0 although it stands on desktop 1.
            EXPECT_EQ(app.window(1).frame, (Rect{0, 0, 100, 100}));
        }
    }
}

TEST_F(WindowEngineApplyTest, NoDisplaysMoveNothing)
{
    backend_.addApp(10, "a", "A").addWindow("w", {900, 900, 50, 50});
    const Workspace workspace{"Desk", {}, {entry("a", "w", {0, 0, 100, 100})}, std::nullopt};
    // With an empty display list not even MAIN is available, so no entry is placed and no move
    // reaches the backend.
    const std::int64_t moved = WindowEngine::apply(workspace, backend_, DesktopScope::currentOnly,
                                                   backend_.onScreenProvider(), [] { return std::vector<DisplayInfo>{}; })
                                   .moved;
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(backend_.totalMoved(), 0);
}

} // namespace
} // namespace vantrel::core

namespace vantrel::core {
namespace {

// The asynchronous apply takes the same steps, each batch of moves finishing when the backend
// reports it (from the event loop, in the application).
class WindowEngineApplyAsyncTest : public WindowEngineApplyTest {
protected:
    // Keeps only the moved count, so moved_ stays empty until the completion handler runs.
    void applyAsync(const Workspace& workspace, DesktopScope scope)
    {
        WindowEngine::applyAsync(workspace, backend_, scope, backend_.onScreenProvider(),
                                 [] { return std::vector<DisplayInfo>{mainDisplay}; },
                                 [this](const ApplyReport& report) { moved_ = report.moved; });
    }

    std::optional<std::int64_t> moved_;
};

TEST_F(WindowEngineApplyAsyncTest, ReportsWhenTheLastBatchHasSettled)
{
    // Deferred batches stay in flight until completeMoves settles them.
    backend_.setDeferredMoves(true);
    auto& app = backend_.addApp(10, "a", "A");
    auto& away = app.addWindow("doc", {10, 10, 300, 200}, {.desktop = 3});
    auto& here = app.addWindow("notes", {500, 500, 300, 200});
    const Workspace workspace{"Desk", {},
                              {entry("a", "doc", {10, 10, 300, 200}), entry("a", "notes", {400, 10, 300, 200})},
                              std::nullopt};

    applyAsync(workspace, DesktopScope::acrossDesktops);
    EXPECT_FALSE(moved_.has_value());
    EXPECT_EQ(backend_.movesInFlight(), 1u);
    EXPECT_EQ(away.frame, (Rect{10, 10, 300, 200})) << "nothing moves before the backend says so";

    // The pull onto this desktop settles; the engine lists again and sends the final batch.
    ASSERT_TRUE(backend_.completeMoves());
    EXPECT_FALSE(moved_.has_value());
    EXPECT_THAT(backend_.callKinds(), ElementsAre(CallKind::liveWindows, CallKind::onScreenWindows, CallKind::setFrames,
                                                 CallKind::liveWindows));
    ASSERT_TRUE(backend_.completeMoves());

    // doc is moved in the pull pass, then doc and notes in the final one; the larger pass gives 2.
    EXPECT_EQ(moved_, 2);
    EXPECT_EQ(away.frame, (Rect{10, 10, 300, 200}));
    EXPECT_EQ(here.frame, (Rect{400, 10, 300, 200}));
    // doc ends on whatever desktop the backend reports as current.
    EXPECT_EQ(away.desktop, backend_.currentDesktop());
}

TEST_F(WindowEngineApplyAsyncTest, GivesTheSameCountsAsTheWaitingApply)
{
    struct Case {
        std::string label;
        DesktopScope scope;
        bool onScreenList;
    };
    const std::vector<Case> cases = {
        {"current desktop", DesktopScope::currentOnly, true},
        {"across desktops", DesktopScope::acrossDesktops, true},
        {"no on-screen list", DesktopScope::acrossDesktops, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ApplyReport counts[2] = {};
        for (int run = 0; run < 2; ++run) {
            ScriptedWindowBackend local;
            // Decides whether the backend's own provider yields an on-screen list.
            local.setOnScreenListAvailable(c.onScreenList);
            auto& app = local.addApp(10, "a", "A");
            // An off-desktop window, one that refuses every move and one visible window, so that
            // moved, not-placed and pull counts all appear.
            app.addWindow("doc", {10, 10, 300, 200}, {.desktop = 2});
            app.addWindow("stuck", {50, 50, 300, 200}, {.refusesMove = true, .refusesResize = true});
            app.addWindow("notes", {500, 500, 300, 200});
            const Workspace workspace{"Desk", {},
                                      {entry("a", "doc", {20, 20, 300, 200}), entry("a", "stuck", {0, 0, 10, 10}),
                                       entry("a", "notes", {400, 10, 300, 200})},
                                      std::nullopt};
            const auto displays = [] { return std::vector<DisplayInfo>{mainDisplay}; };
            // Run 0 waits for the report; run 1 receives it through the completion callback.
            if (run == 0) {
                counts[run] = WindowEngine::apply(workspace, local, c.scope, local.onScreenProvider(), displays);
            } else {
                WindowEngine::applyAsync(workspace, local, c.scope, local.onScreenProvider(), displays,
                                         [&](const ApplyReport& report) { counts[run] = report; });
            }
        }
        // ApplyReport is compared whole, so every count and the lost flag must match.
        EXPECT_EQ(counts[0], counts[1]);
    }
}

} // namespace
} // namespace vantrel::core
