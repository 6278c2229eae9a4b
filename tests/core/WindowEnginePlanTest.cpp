/*
 * Checks WindowEngine's restore side. plan pairs saved entries with live windows and returns the
 * moves still needed; stackingOrder and inStackingOrder handle the saved stacking; sameFrame and
 * clamp decide in-place comparison and fallback placement. The helpers build a workspace whose
 * entry i stands at x 100·i, and live windows parked at 5000,5000 that match no target. Every
 * paired window is therefore moved, and its target x divided by 100 shows which entry it took.
 * Most tests run case tables under SCOPED_TRACE.
 */
#include "core/engine/WindowEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

// MAIN is the main display at the origin; SIDE starts at x 800, where MAIN ends.
const DisplayInfo mainDisplay{"MAIN", {0, 0, 800, 600}, true, "Built-in"};
const DisplayInfo sideDisplay{"SIDE", {800, 0, 640, 480}, false, "External"};

// Entries of one application on the main display; entry i stands at x = 100·i, so a target
// tells which entry a window took.
Workspace workspaceOf(const std::vector<std::pair<std::string, std::string>>& bundleAndTitle)
{
    Workspace workspace{"Desk", {"MAIN"}, {}, std::nullopt};
    for (std::size_t i = 0; i < bundleAndTitle.size(); ++i) {
        workspace.windows.push_back(WindowEntry{bundleAndTitle[i].first, "App", bundleAndTitle[i].second,
                                                "MAIN", {100.0 * static_cast<double>(i), 10, 300, 200}});
    }
    return workspace;
}

std::vector<LiveWindow> liveOf(const std::vector<std::pair<std::string, std::string>>& bundleAndTitle)
{
    // Live windows get ids "1:0", "1:1" and so on by position, and a 10×10 frame that no entry
    // targets.
    std::vector<LiveWindow> live;
    for (std::size_t i = 0; i < bundleAndTitle.size(); ++i) {
        live.push_back(LiveWindow{"1:" + std::to_string(i), bundleAndTitle[i].first, "App",
                                  bundleAndTitle[i].second, {5000, 5000, 10, 10}});
    }
    return live;
}

// For each live window, the position of the entry it was moved to, or -1 when it was not moved.
std::vector<int> takenEntries(const std::vector<WindowMove>& moves, const std::vector<LiveWindow>& live)
{
    // Starts every window at -1. A move's target x divided by 100 gives the entry index, for
    // example x 100 → entry 1.
    std::vector<int> taken(live.size(), -1);
    for (const WindowMove& move : moves) {
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (live[i].id == move.window.id)
                taken[i] = static_cast<int>(move.frame.x / 100);
        }
    }
    return taken;
}

TEST(WindowEnginePlanTest, PairsEachWindowWithTheEarliestUnclaimedEntryPreferringAnExactTitle)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Pairs entries;
        Pairs live;
        std::vector<int> taken;
    };
    // Pairing runs in live order. In "title already taken by an earlier window", window C has no
    // title match and takes the earliest unclaimed entry, A's, so the later window titled A falls
    // back to entry B. Bundle identifiers must match case for case, while escaped spellings that
    // are canonically equivalent still match in both titles and identifiers.
    const Case cases[] = {
        {"title match before first candidate", {{"a", "A"}, {"a", "B"}}, {{"a", "B"}, {"a", "C"}}, {1, 0}},
        {"first candidate, then title", {{"a", "A"}, {"a", "B"}}, {{"a", "C"}, {"a", "B"}}, {0, 1}},
        {"title already taken by an earlier window", {{"a", "A"}, {"a", "B"}}, {{"a", "C"}, {"a", "A"}}, {0, 1}},
        {"more windows than entries", {{"a", "A"}, {"a", "B"}}, {{"a", "X"}, {"a", "Y"}, {"a", "Z"}}, {0, 1, -1}},
        {"same titles in order", {{"a", "A"}, {"a", "A"}}, {{"a", "A"}, {"a", "A"}}, {0, 1}},
        {"applications kept apart", {{"a", "A"}, {"b", "A"}, {"a", "B"}}, {{"b", "A"}, {"a", "B"}, {"a", "X"}}, {1, 2, 0}},
        {"no entry of the application", {{"a", "A"}}, {{"b", "A"}}, {-1}},
        {"bundle identifier compared exactly", {{"org.Example", "A"}}, {{"org.example", "A"}}, {-1}},
        {"canonically equivalent title", {{"a", "x"}, {"a", "caf\xc3\xa9"}}, {{"a", "cafe\xcc\x81"}}, {1}},
        {"canonically equivalent title, saved decomposed", {{"a", "x"}, {"a", "cafe\xcc\x81"}}, {{"a", "caf\xc3\xa9"}}, {1}},
        {"canonically equivalent bundle identifier", {{"caf\xc3\xa9", "x"}}, {{"cafe\xcc\x81", "y"}}, {0}},
        {"empty title matches empty title", {{"a", "A"}, {"a", ""}}, {{"a", ""}}, {1}},
        {"empty workspace", {}, {{"a", "A"}}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LiveWindow> live = liveOf(c.live);
        // The final empty set asks for no extra moves of windows that are already in place.
        const std::vector<WindowMove> moves = WindowEngine::plan(workspaceOf(c.entries), live, {mainDisplay}, {});
        EXPECT_EQ(takenEntries(moves, live), c.taken);
    }
}

TEST(WindowEnginePlanTest, MovesFollowTheLiveOrder)
{
    const Workspace workspace = workspaceOf({{"a", "A"}, {"b", "B"}, {"a", "C"}});
    const std::vector<LiveWindow> live = liveOf({{"a", "C"}, {"b", "B"}, {"a", "A"}});
    // Moves come out in live order (C, B, A), not in the order of the entries they took.
    const std::vector<WindowMove> moves = WindowEngine::plan(workspace, live, {mainDisplay}, {});
    ASSERT_EQ(moves.size(), 3u);
    for (std::size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(moves[i].window, live[i]);
}

TEST(WindowEnginePlanTest, AWindowInPlaceIsNotMovedButKeepsItsEntry)
{
    const Workspace workspace = workspaceOf({{"a", "A"}, {"a", "B"}}); // targets x 0 and x 100
    struct Case {
        double x;
        bool moved;
    };
    // sameFrame rounds half away from zero: 0.4 and -0.4 round to 0 and meet target x 0, while 0.5
    // and -0.5 round to 1 and -1 and do not.
    for (const Case& c : {Case{0.4, false}, Case{-0.4, false}, Case{0.5, true}, Case{-0.5, true}}) {
        SCOPED_TRACE(c.x);
        std::vector<LiveWindow> live = liveOf({{"a", "A"}, {"a", "A"}});
        live[0].frame = {c.x, 10, 300, 200};
        const std::vector<WindowMove> moves = WindowEngine::plan(workspace, live, {mainDisplay}, {});
        // The second window never gets entry 0: the first one claimed it, moved or not.
        EXPECT_EQ(takenEntries(moves, live), (std::vector<int>{c.moved ? 0 : -1, 1}));
    }
}

// A window at its frame is in place only when it also floats or tiles on the workspace the
// layout saved (where the layout says); the move carries the saved place to the backend.
TEST(WindowEnginePlanTest, AWindowAtItsFrameButElsewhereInTheTilingIsMoved)
{
    struct Case {
        const char* name;
        TilingPlace saved;
        TilingPlace live;
        bool moved;
    };
    // The saved place comes first, the live place second. When nothing is saved, tiling is not
    // compared. With an empty saved workspace only floating is compared, so live workspace 4 still
    // counts. An unknown live place does not count as a match.
    const Case cases[] = {
        {"nothing saved", {}, {true, "2"}, false},
        {"same place", {false, "1"}, {false, "1"}, false},
        {"floating saved only", {true, ""}, {true, "4"}, false},
        {"floated since", {false, "1"}, {true, "1"}, true},
        {"tiled since", {true, "1"}, {false, "1"}, true},
        {"other workspace", {false, "1"}, {false, "2"}, true},
        {"unknown live place", {false, "1"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace workspace = workspaceOf({{"a", "A"}});
        workspace.windows[0].tiling = c.saved;
        std::vector<LiveWindow> live = liveOf({{"a", "A"}});
        live[0].frame = {0, 10, 300, 200};
        live[0].tiling = c.live;
        const std::vector<WindowMove> moves = WindowEngine::plan(workspace, live, {mainDisplay}, {});
        ASSERT_EQ(moves.size(), c.moved ? 1u : 0u);
        if (c.moved) {
            // The move carries the saved tiling place, not the live one.
            EXPECT_EQ(moves[0].tiling, c.saved);
        }
    }
}

// A window is in place only in the state the layout saved (where it saved one). Along an axis it
// is to fill, where it stands within the saved extent is the window manager's: a maximised
// window on the saved display is in place whatever the work area gives it.
TEST(WindowEnginePlanTest, AWindowInAnotherStateThanSavedIsMoved)
{
    // An unset value in a saved state means that part is not checked.
    const std::optional<bool> unknown;
    struct Case {
        const char* name;
        WindowState saved;
        WindowState live;
        Rect liveFrame;
        bool moved;
    };
    // This is the frame that entry 0 of workspaceOf targets on MAIN.
    const Rect saved{0, 10, 300, 200};
    // The first two flags are the maximise axes, the second being vertical; then come fullscreen
    // and desktop. A vertically maximised window with x 5 against 0 is moved, but with x right its
    // y and height may change. A maximised window at SIDE's 800,0 has left the saved display and
    // is moved. A saved fullscreen or desktop that the live window does not report leaves it in
    // place, even at another frame.
    const Case cases[] = {
        {"nothing saved", {}, {true, true, false, 2}, {0, 0, 800, 600}, true}, // frame differs
        {"nothing saved, at its frame", {}, {true, true, true, 2}, saved, false},
        {"maximised as saved, filled differently", {true, true, unknown, unknown}, {true, true, false, 0},
         {0, 0, 250, 180}, false},
        {"maximised as saved, on another display", {true, true, unknown, unknown}, {true, true, false, 0},
         {800, 0, 640, 480}, true},
        {"not maximised any more", {true, true, unknown, unknown}, {false, false, false, 0}, saved, true},
        {"maximised along one axis only", {true, true, unknown, unknown}, {false, true, false, 0}, saved, true},
        {"vertically maximised, wrong x", {unknown, true, unknown, unknown}, {false, true, false, 0},
         {5, 20, 300, 150}, true},
        {"vertically maximised, right x", {unknown, true, unknown, unknown}, {false, true, false, 0},
         {0, 20, 300, 150}, false},
        {"fullscreen as saved", {unknown, unknown, true, unknown}, {false, false, true, 0}, {10, 20, 200, 150}, false},
        {"fullscreen saved, not reported here", {unknown, unknown, true, unknown}, {}, {10, 20, 200, 150}, false},
        {"desktop saved, not reported here", {unknown, unknown, unknown, 3}, {}, saved, false},
        {"on its saved desktop", {unknown, unknown, unknown, 3}, {false, false, false, 3}, saved, false},
        {"on another desktop", {unknown, unknown, unknown, 3}, {false, false, false, 1}, saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace workspace = workspaceOf({{"a", "A"}});
        workspace.windows[0].state = c.saved;
        std::vector<LiveWindow> live = liveOf({{"a", "A"}});
        live[0].frame = c.liveFrame;
        live[0].state = c.live;
        std::size_t inPlace = 0;
        // inPlace receives the number of paired windows left where they stand.
        const std::vector<WindowMove> moves = WindowEngine::plan(workspace, live, {mainDisplay, sideDisplay}, {}, &inPlace);
        ASSERT_EQ(moves.size(), c.moved ? 1u : 0u);
        EXPECT_EQ(inPlace, c.moved ? 0u : 1u);
        if (c.moved) {
            // The move carries the saved state and the saved frame together.
            EXPECT_EQ(moves[0].state, c.saved);
            EXPECT_EQ(moves[0].frame, saved);
        }
    }
}

// The stacking order pairs windows as plan does and lists them bottom first; windows whose
// entries saved no place are left out.
TEST(WindowEnginePlanTest, StackingOrderFollowsTheSavedPlacesOfThePairedEntries)
{
    Workspace workspace = workspaceOf({{"term", "shell"}, {"calc", "Calculator"}, {"term", "logs"}, {"edit", "notes"}});
    workspace.windows[0].stacking = 2;
    workspace.windows[1].stacking = 0;
    workspace.windows[2].stacking = 1;
    std::vector<LiveWindow> live = liveOf({{"term", "logs"}, {"calc", "Calculator"}, {"term", "shell"}, {"edit", "notes"}});
    live[0].id = "10:0";
    live[1].id = "20:0";
    live[2].id = "10:1";
    live[3].id = "30:0";

    // Pairing gives: term/logs → entry 2 (saved 1), calc → entry 1 (saved 0), term/shell → entry 0
    // (saved 2), edit/notes → entry 3 (none). Sorted bottom first by saved place, that is 20:0,
    // 10:0, 10:1, and 30:0 is left out.
    const std::vector<std::string> order = WindowEngine::stackingOrder(workspace, live);
    EXPECT_EQ(order, (std::vector<std::string>{"20:0", "10:0", "10:1"}));

    struct Case {
        const char* name;
        std::vector<std::optional<std::uint32_t>> places; // of live[0..2]
        bool inOrder;
    };
    // The places are the live stacking values of 10:0, 20:0 and 10:1. The order holds when they
    // rise along it (1 < 4 < 9), whatever the gaps. It fails when two are swapped, or when any
    // window in the order has no place.
    const Case cases[] = {
        {"as saved, others between", {{4}, {1}, {9}}, true},
        {"swapped", {{1}, {4}, {9}}, false},
        {"one without a place", {{4}, {1}, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.places.size(); ++i)
            live[i].stacking = c.places[i];
        EXPECT_EQ(WindowEngine::inStackingOrder(order, live), c.inOrder);
    }
}

TEST(WindowEnginePlanTest, AlwaysMoveAddsAWindowThatIsInPlace)
{
    const Workspace workspace = workspaceOf({{"a", "A"}, {"a", "B"}});
    std::vector<LiveWindow> live = liveOf({{"a", "A"}, {"a", "B"}});
    live[0].frame = {0, 10, 300, 200};
    live[1].frame = {100, 10, 300, 200};

    // Both windows stand exactly at their targets, so without the set nothing moves.
    EXPECT_TRUE(WindowEngine::plan(workspace, live, {mainDisplay}, {}).empty());
    // Listing "1:1" forces a move to its own target; "9:9" matches no live window and adds
    // nothing.
    const std::vector<WindowMove> moves = WindowEngine::plan(workspace, live, {mainDisplay}, {"1:1", "9:9"});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].window.id, "1:1");
    EXPECT_EQ(moves[0].frame, (Rect{100, 10, 300, 200}));
}

TEST(WindowEnginePlanTest, TargetsLieOnTheSavedDisplayOrClampedOnTheFallback)
{
    const DisplayInfo sideNotMain{"SIDE", {800, 0, 640, 480}, false, ""};
    const DisplayInfo mainNotMain{"MAIN", {0, 0, 800, 600}, false, ""};
    struct Case {
        const char* name;
        std::vector<DisplayInfo> displays;
        std::string savedOn;
        Rect relative;
        std::optional<Rect> target;
    };
    // "Missing display": the fallback is main even when it is listed second, and {700,500,300,200}
    // is shifted back inside 800×600 to 500,400. With no main display, the first listed display
    // serves, offset from its origin: 800+0. With a duplicated uuid, the first listed display, at
    // x 2000, is used.
    const Case cases[] = {
        {"own display", {mainDisplay, sideDisplay}, "SIDE", {10, 20, 300, 200}, Rect{810, 20, 300, 200}},
        {"own display, reaching past it: not clamped", {mainDisplay, sideDisplay}, "SIDE", {600, 400, 300, 200},
         Rect{1400, 400, 300, 200}},
        {"missing display: shifted onto main", {sideDisplay, mainDisplay}, "GONE", {700, 500, 300, 200},
         Rect{500, 400, 300, 200}},
        {"missing display: larger than main", {mainDisplay}, "GONE", {-50, 10, 1000, 700}, Rect{0, 0, 800, 600}},
        {"no main: first display serves", {sideNotMain, mainNotMain}, "GONE", {0, 0, 100, 100},
         Rect{800, 0, 100, 100}},
        {"no displays", {}, "MAIN", {0, 0, 100, 100}, std::nullopt},
        {"duplicate uuid: first listed kept", {DisplayInfo{"SIDE", {2000, 0, 800, 600}, false, ""}, sideDisplay},
         "SIDE", {0, 0, 100, 100}, Rect{2000, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Workspace workspace{"Desk", {}, {WindowEntry{"a", "App", "t", c.savedOn, c.relative}}, std::nullopt};
        // At -5000,-5000 the live window is never in place, so any reachable target yields a move.
        const std::vector<LiveWindow> live{LiveWindow{"1:0", "a", "App", "t", {-5000, -5000, 1, 1}}};
        const std::vector<WindowMove> moves = WindowEngine::plan(workspace, live, c.displays, {});
        if (!c.target) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].frame, *c.target);
    }
}

TEST(WindowEngineSameFrameTest, ComparesValuesRoundedToTheWholePoint)
{
    struct Case {
        double a;
        double b;
        bool same;
    };
    // Rounding is half away from zero. 10.5 → 11 differs from 10; 10.4 → 10 and 10.6 → 11 differ;
    // 10.6 and 11.4 both give 11; -2.5 gives -3.
    const Case cases[] = {
        {10.4, 10, true},  {10.5, 10, false}, {10.4, 10.6, false}, {10.6, 11.4, true},
        {2.5, 3, true},    {-2.5, -3, true},  {-2.4, -2, true},    {-0.4, 0, true},
        {1e300, 1e300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        // Each of the four values matters on its own.
        EXPECT_EQ(WindowEngine::sameFrame({c.a, 0, 1, 1}, {c.b, 0, 1, 1}), c.same);
        EXPECT_EQ(WindowEngine::sameFrame({0, c.a, 1, 1}, {0, c.b, 1, 1}), c.same);
        EXPECT_EQ(WindowEngine::sameFrame({0, 0, c.a, 1}, {0, 0, c.b, 1}), c.same);
        EXPECT_EQ(WindowEngine::sameFrame({0, 0, 1, c.a}, {0, 0, 1, c.b}), c.same);
    }
}

TEST(WindowEngineSameFrameTest, NonFiniteFramesDoNotFailAndNaNIsNeverInPlace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN in any value makes two frames differ, even from NaN. Equal infinities compare equal;
    // opposite ones do not.
    EXPECT_FALSE(WindowEngine::sameFrame({nan, 0, 1, 1}, {nan, 0, 1, 1}));
    EXPECT_FALSE(WindowEngine::sameFrame({0, 0, 1, 1}, {0, nan, 1, 1}));
    EXPECT_TRUE(WindowEngine::sameFrame({inf, 0, 1, 1}, {inf, 0, 1, 1}));
    EXPECT_FALSE(WindowEngine::sameFrame({inf, 0, 1, 1}, {-inf, 0, 1, 1}));
}

TEST(WindowEngineClampTest, ShrinksAndShiftsIntoTheFrame)
{
    // The right edge is at 900 and the bottom at 650.
    const Rect display{100, 50, 800, 600};
    struct Case {
        const char* name;
        Rect r;
        Rect expected;
    };
    // A rect past the right and bottom edges is shifted back: 900−300 = 600 and 650−200 = 450.
    // Past the left and top it moves to 100,50. A side longer than the frame is cut to the frame's
    // length at its edge: "wider only" goes from width 900 to 800 at x 100 and keeps its height.
    const Case cases[] = {
        {"inside: unchanged", {200, 100, 300, 200}, {200, 100, 300, 200}},
        {"past the right and bottom edges", {800, 600, 300, 200}, {600, 450, 300, 200}},
        {"past the left and top edges", {0, -100, 300, 200}, {100, 50, 300, 200}},
        {"larger than the frame: becomes the frame", {-50, 10, 1000, 700}, {100, 50, 800, 600}},
        {"wider only", {500, 100, 900, 100}, {100, 100, 800, 100}},
        {"exactly the frame", {100, 50, 800, 600}, {100, 50, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowEngine::clamp(c.r, display), c.expected);
    }
}

} // namespace
} // namespace vantrel::core
