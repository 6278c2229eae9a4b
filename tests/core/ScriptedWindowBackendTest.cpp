/*
 * Tests the scripted fake window backend that other tests drive. Apps and their windows are added
 * by script, and liveWindows() lists the listable ones with ids of the form pid:index, where the
 * index counts every window of the app, including skipped ones. setFrames() acts only on entries
 * from the latest listing, applies each window's scripted refusals and reports moved and
 * not-placed counts. Every call is recorded for later inspection, and permission, prompts,
 * desktops and the on-screen list can be scripted as well.
 */
#include "tests/fakes/ScriptedWindowBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {
using fakes::ScriptedWindowBackend;
using fakes::ScriptedWindowOptions;


using ::testing::ElementsAre;
using CallKind = ScriptedWindowBackend::CallKind;

// Reduces a listing to its ids for compact ElementsAre checks.
std::vector<std::string> ids(const std::vector<LiveWindow>& windows)
{
    std::vector<std::string> result;
    for (const LiveWindow& w : windows)
        result.push_back(w.id);
    return result;
}

class ScriptedWindowBackendTest : public ::testing::Test {
protected:
    ScriptedWindowBackend backend_;
};

TEST_F(ScriptedWindowBackendTest, ListsAppsInScriptOrderAndCountsSkippedWindowsInIds)
{
    auto& editor = backend_.addApp(412, "org.example.Editor", "Editor");
    editor.addWindow("minimized", {0, 0, 10, 10}, {.minimized = true});
    editor.addWindow("a.txt", {10, 20, 300, 200});
    editor.addWindow("Find", {0, 0, 10, 10}, {.standard = false});
    editor.addWindow("broken", {0, 0, 10, 10}, {.unreadable = true});
    editor.addWindow("b.txt", {40, 50, 300, 200});
    backend_.addApp(7, "org.example.Term", "Terminal").addWindow("", {1, 2, 3, 4});

    const std::vector<LiveWindow> listing = backend_.liveWindows();
    // Minimized, non-standard and unreadable windows are left out but keep their index, so a.txt
    // is 1 and b.txt is 4.
    EXPECT_THAT(ids(listing), ElementsAre("412:1", "412:4", "7:0"));
    EXPECT_EQ(listing[0], (LiveWindow{"412:1", "org.example.Editor", "Editor", "a.txt", {10, 20, 300, 200}}));
    // A window with an empty title is still listed.
    EXPECT_EQ(listing[2].title, "");
    EXPECT_EQ(listing, backend_.liveWindows()); // same state, same listing
}

TEST_F(ScriptedWindowBackendTest, FiltersByBundleIdentifier)
{
    backend_.addApp(1, "a", "A").addWindow("a", {});
    backend_.addApp(2, "b", "B").addWindow("b", {});

    EXPECT_THAT(ids(backend_.liveWindows(BundleIdSet{"b", "missing"})), ElementsAre("2:0"));
    // An empty set filters out everything, while std::nullopt means no filter at all.
    EXPECT_TRUE(backend_.liveWindows(BundleIdSet{}).empty());
    EXPECT_THAT(ids(backend_.liveWindows(std::nullopt)), ElementsAre("1:0", "2:0"));
}

TEST_F(ScriptedWindowBackendTest, MovesOnlyWindowsOfTheLatestListing)
{
    auto& a = backend_.addApp(1, "a", "A");
    auto& first = a.addWindow("one", {0, 0, 100, 100});
    auto& b = backend_.addApp(2, "b", "B");
    auto& other = b.addWindow("two", {0, 0, 100, 100});

    const std::vector<LiveWindow> old = backend_.liveWindows();
    // Each listing replaces the set of entries that setFrames will accept.
    backend_.liveWindows(BundleIdSet{"b"}); // replaces the cache: only app b's window remains

    // old[0] belongs to app 1, which the latest listing dropped, so only old[1] moves and moved is
    // 1.
    EXPECT_EQ(backend_.setFrames({{old[0], {5, 5, 50, 50}}, {old[1], {6, 6, 60, 60}}}).moved, 1);
    EXPECT_EQ(first.frame, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(other.frame, (Rect{6, 6, 60, 60}));
    EXPECT_EQ(other.acceptedMoves, 1);

    // An id the latest listing did not produce is skipped even though the window exists.
    LiveWindow forged = old[0];
    forged.id = "1:0";
    EXPECT_EQ(backend_.setFrames({{forged, {9, 9, 9, 9}}}).moved, 0);
    EXPECT_EQ(backend_.setFrames({}).moved, 0);
    // totalMoved adds up across setFrames calls; only the one earlier move counts.
    EXPECT_EQ(backend_.totalMoved(), 1);
}

TEST_F(ScriptedWindowBackendTest, AClosedWindowIsNotMovedAndLaterWindowsMoveUp)
{
    auto& app = backend_.addApp(3, "c", "C");
    auto& closing = app.addWindow("closing", {0, 0, 10, 10});
    auto& staying = app.addWindow("staying", {0, 0, 10, 10});
    const std::vector<LiveWindow> listing = backend_.liveWindows();

    // After the removal, "staying" takes index 0, yet the stale entry moves nothing, so an old
    // listing never lands on the window that moved into its index.
    app.removeWindow(closing);
    EXPECT_EQ(backend_.setFrames({{listing[0], {1, 1, 1, 1}}}).moved, 0);
    EXPECT_EQ(staying.frame, (Rect{0, 0, 10, 10}));
    EXPECT_THAT(ids(backend_.liveWindows()), ElementsAre("3:0"));
    // findWindow resolves an id against the current script and returns a pointer to the window
    // itself.
    EXPECT_EQ(backend_.findWindow("3:0"), &staying);
}

TEST_F(ScriptedWindowBackendTest, RefusedChangesAreNotCountedButPartialMovesAre)
{
    struct Case {
        const char* name;
        ScriptedWindowOptions options;
        std::int64_t moved;
        Rect after;
    };
    // Partial acceptance: a fixed size keeps 300x200 but takes the position, a fixed position
    // keeps 10,20, and minWidth raises the width from 70 to 100. Any change counts as moved, and
    // notPlaced is 1 whenever the frame differs from the request.
    const Case cases[] = {
        {"accepts all", {}, 1, {50, 60, 70, 80}},
        {"fixed size", {.refusesResize = true}, 1, {50, 60, 300, 200}},
        {"fixed position", {.refusesMove = true}, 1, {10, 20, 70, 80}},
        {"minimum size", {.minWidth = 100}, 1, {50, 60, 100, 80}},
        {"refuses everything", {.refusesMove = true, .refusesResize = true}, 0, {10, 20, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh backend per case, so one case's listing and counts cannot leak into the next.
        ScriptedWindowBackend local;
        auto& window = local.addApp(1, "a", "A").addWindow("w", {10, 20, 300, 200}, c.options);
        const std::vector<LiveWindow> listing = local.liveWindows();
        const core::MoveReport report = local.setFrames({{listing[0], {50, 60, 70, 80}}});
        EXPECT_EQ(report.moved, c.moved);
        EXPECT_EQ(report.notPlaced, c.after == (Rect{50, 60, 70, 80}) ? 0 : 1);
        EXPECT_EQ(window.frame, c.after);
    }
}

TEST_F(ScriptedWindowBackendTest, WithoutPermissionNothingIsListedOrMoved)
{
    backend_.addApp(1, "a", "A").addWindow("w", {0, 0, 10, 10});
    const std::vector<LiveWindow> listing = backend_.liveWindows();

    backend_.setPermission(PermissionState::needsAccessibility);
    // Losing permission blocks moves even for an entry from an earlier listing, and new listings
    // come back empty.
    EXPECT_EQ(backend_.setFrames({{listing[0], {5, 5, 5, 5}}}).moved, 0);
    EXPECT_TRUE(backend_.liveWindows().empty());
}

TEST_F(ScriptedWindowBackendTest, APromptIsShownOnlyWhenAskedAndAGrantShowsInLaterCalls)
{
    backend_.setPermission(PermissionState::needsAccessibility);
    // permission(false) only reads the state; no prompt is counted.
    EXPECT_EQ(backend_.permission(false), PermissionState::needsAccessibility);
    EXPECT_EQ(backend_.promptsShown(), 0);

    EXPECT_EQ(backend_.permission(true), PermissionState::needsAccessibility);
    EXPECT_EQ(backend_.promptsShown(), 1);
    EXPECT_EQ(backend_.permission(false), PermissionState::needsAccessibility); // dismissed

    backend_.setPromptResponse(ScriptedWindowBackend::PromptResponse::grantsLater);
    // With grantsLater, the prompting call still returns the old state at once, and the grant
    // shows on the next call.
    EXPECT_EQ(backend_.permission(true), PermissionState::needsAccessibility); // does not wait
    EXPECT_EQ(backend_.permission(false), PermissionState::ready);
    EXPECT_EQ(backend_.permission(true), PermissionState::ready);
    // Once granted, permission(true) shows no prompt, so the count stays at 2.
    EXPECT_EQ(backend_.promptsShown(), 2); // no prompt once granted
}

TEST_F(ScriptedWindowBackendTest, WindowsOfOtherDesktopsAreListedButNotOnScreenUntilMoved)
{
    auto& app = backend_.addApp(5, "a", "A");
    app.addWindow("here", {0, 0, 100, 100});
    auto& away = app.addWindow("away", {200, 0, 100, 100}, {.desktop = 2});
    app.addWindow("hidden", {0, 0, 1, 1}, {.minimized = true});
    backend_.addAppWithoutPid("client-0x400001", "b", "B").addWindow("no pid", {0, 0, 5, 5});

    const std::vector<LiveWindow> listing = backend_.liveWindows();
    // The window on desktop 2 is listed, the minimized one is not, and the app without a pid uses
    // its client string as the id prefix.
    EXPECT_THAT(ids(listing), ElementsAre("5:0", "5:1", "client-0x400001:0"));
    EXPECT_EQ(listing[2].pid(), std::nullopt);
    // Only listable windows on the current desktop are on screen.
    EXPECT_EQ(backend_.onScreenWindows(), (std::vector<OnScreenWindow>{{5, {0, 0, 100, 100}}}));

    EXPECT_EQ(backend_.setFrames({{listing[1], {300, 0, 100, 100}}}).moved, 1);
    // Moving a window from another desktop brings it to desktop 0, after which it appears on
    // screen.
    EXPECT_EQ(away.desktop, 0);
    EXPECT_EQ(backend_.onScreenWindows(),
              (std::vector<OnScreenWindow>{{5, {0, 0, 100, 100}}, {5, {300, 0, 100, 100}}}));

    backend_.setCurrentDesktop(2);
    // Desktop 2 is now empty, because "away" was moved to desktop 0 along with the others.
    EXPECT_EQ(backend_.onScreenWindows(), std::vector<OnScreenWindow>{});
    backend_.setOnScreenListAvailable(false);
    // With the list unavailable, the provider gives std::nullopt, which differs from the empty
    // list just above.
    EXPECT_EQ(backend_.onScreenProvider()(), std::nullopt);
}

TEST_F(ScriptedWindowBackendTest, RecordsEveryCallInOrder)
{
    backend_.addApp(1, "a", "A").addWindow("w", {0, 0, 10, 10});
    backend_.permission(true);
    const std::vector<LiveWindow> listing = backend_.liveWindows(BundleIdSet{"a"});
    backend_.onScreenWindows();
    backend_.setFrames({{listing[0], {1, 2, 3, 4}}});

    EXPECT_THAT(backend_.callKinds(), ElementsAre(CallKind::permission, CallKind::liveWindows,
                                                 CallKind::onScreenWindows, CallKind::setFrames));
    ASSERT_EQ(backend_.calls().size(), 4u);
    // calls() keeps each call's arguments; the first one is the prompting permission check.
    EXPECT_TRUE(std::get<ScriptedWindowBackend::PermissionCall>(backend_.calls()[0]).prompt);
    ASSERT_EQ(backend_.listings().size(), 1u);
    EXPECT_EQ(backend_.listings()[0].onlyBundleIDs, BundleIdSet{"a"});
    EXPECT_EQ(backend_.listings()[0].result, listing);
    ASSERT_EQ(backend_.setFramesCalls().size(), 1u);
    EXPECT_EQ(backend_.setFramesCalls()[0].moves[0].frame, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(backend_.setFramesCalls()[0].report.moved, 1);

    backend_.clearCalls();
    EXPECT_TRUE(backend_.calls().empty());
    EXPECT_TRUE(backend_.callKinds().empty());
    EXPECT_TRUE(backend_.listings().empty());
}

} // namespace
} // namespace vantrel::core
