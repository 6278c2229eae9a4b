/*
 * Checks how WindowEngine turns live windows into saved workspace entries. The entries tests call
 * the static entries function directly with hand-built LiveWindow and DisplayInfo values. The
 * capture tests go through a fixture that hands WindowEngine::capture a ScriptedWindowBackend and
 * two lambdas: one returns the on-screen list, the other the displays, and each counts its calls.
 * Each test fills the backend with applications, windows, states, desktops and stacking values,
 * then runs capture. The assertions read the returned Workspace and the calls the backend
 * recorded.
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


using ::testing::ElementsAre;
using CallKind = ScriptedWindowBackend::CallKind;

// The third field marks the main display: A is main and B is not. B begins where A ends, at x 800,
// so a window crossing x 800 can overlap both.
const DisplayInfo displayA{"A", {0, 0, 800, 600}, true, "Built-in"};
const DisplayInfo displayB{"B", {800, 0, 640, 480}, false, "External"};

// Every window built here shares its bundle identifier, application name and title, so only the
// frame and the id vary between cases.
LiveWindow windowAt(Rect frame, std::string id = "1:0")
{
    return LiveWindow{std::move(id), "org.example.App", "App", "title", frame};
}

TEST(WindowEngineEntriesTest, EachWindowGoesToTheDisplayItOverlapsMost)
{
    // L lies left of and above A. The NoMain copies clear the main flag, so a window on no display
    // has no main display to fall back to.
    const DisplayInfo left{"L", {-640, -200, 640, 480}, false, ""};
    const DisplayInfo bNoMain{"B", {800, 0, 640, 480}, false, ""};
    const DisplayInfo aNoMain{"A", {0, 0, 800, 600}, false, ""};
    struct Case {
        const char* name;
        std::vector<DisplayInfo> displays;
        Rect window;
        std::optional<std::pair<std::string, Rect>> expected; // display uuid, relative frame
    };
    // Worked example for "larger overlap with B": the window {700,100,300,200} covers 100×200 of A
    // and 200×200 of B, so B wins and the frame becomes 700−800, 100−0 = {-100,100}. A window only
    // touching A's left edge overlaps it with zero area and falls to main. Against L at
    // (-640,-200), x -500 and y 0 become 140 and 200.
    const Case cases[] = {
        {"larger overlap with B", {displayA, displayB}, {700, 100, 300, 200}, {{"B", {-100, 100, 300, 200}}}},
        {"equal overlap: first listed", {displayA, displayB}, {700, 0, 200, 100}, {{"A", {700, 0, 200, 100}}}},
        {"equal overlap, other order", {displayB, displayA}, {700, 0, 200, 100}, {{"B", {-100, 0, 200, 100}}}},
        {"on no display: main", {displayB, displayA}, {900, 900, 100, 100}, {{"A", {900, 900, 100, 100}}}},
        {"touching an edge only: main", {displayA, displayB}, {-100, 0, 100, 100}, {{"A", {-100, 0, 100, 100}}}},
        {"on no display, no main: skipped", {aNoMain, bNoMain}, {900, 900, 100, 100}, std::nullopt},
        {"negative display origin", {displayA, left}, {-500, 0, 300, 200}, {{"L", {140, 200, 300, 200}}}},
        {"reaching past its display: not clamped", {displayA}, {600, 500, 400, 300}, {{"A", {600, 500, 400, 300}}}},
        {"no displays", {}, {0, 0, 100, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected relative frame is the window frame minus the chosen display's origin.
        const std::vector<WindowEntry> result = WindowEngine::entries({windowAt(c.window)}, c.displays);
        // An expectation of nullopt means the window was dropped rather than placed on some
        // default display.
        if (!c.expected) {
            EXPECT_TRUE(result.empty());
            continue;
        }
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].displayUUID, c.expected->first);
        EXPECT_EQ(result[0].relativeFrame, c.expected->second);
        EXPECT_EQ(result[0].bundleID, "org.example.App");
        EXPECT_EQ(result[0].appName, "App");
        EXPECT_EQ(result[0].title, "title");
    }
}

TEST(WindowEngineEntriesTest, KeepsTheWindowOrderWithoutGapsOrDeduplication)
{
    const DisplayInfo aNoMain{"A", {0, 0, 800, 600}, false, ""};
    // The middle window lies on no display and neither display is main, so it drops out. The first
    // and third stay in their order and are both kept, although they are equal in every field.
    const std::vector<WindowEntry> result = WindowEngine::entries(
        {windowAt({0, 0, 10, 10}, "1:0"), windowAt({5000, 0, 10, 10}, "1:1"), windowAt({0, 0, 10, 10}, "1:2")},
        {aNoMain});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], result[1]); // same application and title: two entries
}

class WindowEngineCaptureTest : public ::testing::Test {
protected:
    ScriptedWindowBackend backend_;
    // The displays are listed B before A, yet the signature checked below comes out A, B, so the
    // signature does not follow this listing order.
    std::vector<DisplayInfo> displays_{displayB, displayA};
    int displayCalls_ = 0;
    int onScreenCalls_ = 0;
    // Stays nullopt unless a test sets it, and capture in currentOnly scope then filters nothing.
    std::optional<std::vector<OnScreenWindow>> onScreen_;

    // The name has surrounding spaces, so the result shows whether capture trims it. Each provider
    // bumps its own counter, which lets tests check how often capture asks for displays and for
    // the on-screen list.
    Workspace capture(DesktopScope scope)
    {
        return WindowEngine::capture(
            " Desk ", backend_, scope,
            [this] {
                ++onScreenCalls_;
                return onScreen_;
            },
            [this] {
                ++displayCalls_;
                return displays_;
            });
    }
};

TEST_F(WindowEngineCaptureTest, RecordsEveryListedWindowInListingOrderWithTheSignature)
{
    auto& editor = backend_.addApp(50, "org.example.Editor", "Editor");
    editor.addWindow("a.txt", {10, 20, 300, 200});
    editor.addWindow("b.txt", {900, 30, 200, 100});
    backend_.addApp(60, "org.example.Term", "Terminal").addWindow("", {100, 100, 50, 50});

    const Workspace workspace = capture(DesktopScope::acrossDesktops);

    EXPECT_EQ(workspace.name, " Desk "); // trimming is the caller's job
    EXPECT_THAT(workspace.displaySignature, ElementsAre("A", "B"));
    EXPECT_EQ(workspace.hotKey, std::nullopt);
    // b.txt at x 900 overlaps only B, so it is stored relative to B's origin: 900−800 = 100. The
    // Terminal window keeps its empty title.
    EXPECT_THAT(workspace.windows,
                ElementsAre(WindowEntry{"org.example.Editor", "Editor", "a.txt", "A", {10, 20, 300, 200}},
                            WindowEntry{"org.example.Editor", "Editor", "b.txt", "B", {100, 30, 200, 100}},
                            WindowEntry{"org.example.Term", "Terminal", "", "A", {100, 100, 50, 50}}));
    EXPECT_EQ(displayCalls_, 1);
    EXPECT_EQ(onScreenCalls_, 0); // acrossDesktops never asks
    EXPECT_THAT(backend_.callKinds(), ElementsAre(CallKind::liveWindows));
    // With acrossDesktops the backend is asked for its windows once, with no bundle identifier
    // filter.
    EXPECT_EQ(backend_.listings()[0].onlyBundleIDs, std::nullopt);
}

TEST_F(WindowEngineCaptureTest, CurrentOnlyKeepsPairedWindowsAndWindowsWithoutPid)
{
    backend_.addApp(50, "org.example.Editor", "Editor").addWindow("here", {10, 20, 300, 200});
    backend_.addApp(60, "org.example.Term", "Terminal").addWindow("elsewhere", {10, 20, 300, 200});
    backend_.addAppWithoutPid("client-0x400001", "org.example.Old", "Old").addWindow("kept", {0, 0, 10, 10});
    // The on-screen record for pid 50 is one point off the Editor window in every value and still
    // pairs with it. Pid 60 has no record, so its window is dropped. The window listed without a
    // pid is kept.
    onScreen_ = std::vector<OnScreenWindow>{{50, {11, 19, 301, 199}}};

    const Workspace workspace = capture(DesktopScope::currentOnly);

    ASSERT_EQ(workspace.windows.size(), 2u);
    EXPECT_EQ(workspace.windows[0].title, "here");
    EXPECT_EQ(workspace.windows[1].title, "kept");
    EXPECT_EQ(onScreenCalls_, 1);
}

TEST_F(WindowEngineCaptureTest, CurrentOnlyFiltersNothingWithoutAnOnScreenList)
{
    backend_.addApp(50, "a", "A").addWindow("one", {0, 0, 10, 10});
    backend_.addApp(60, "b", "B").addWindow("two", {0, 0, 10, 10});

    // Both a missing list and an empty list leave currentOnly keeping every window.
    for (const auto& list : {std::optional<std::vector<OnScreenWindow>>{},
                             std::optional<std::vector<OnScreenWindow>>{std::vector<OnScreenWindow>{}}}) {
        SCOPED_TRACE(list ? "empty list" : "no list");
        onScreen_ = list;
        EXPECT_EQ(capture(DesktopScope::currentOnly).windows.size(), 2u);
    }
}

TEST_F(WindowEngineCaptureTest, UsesTheBackendsDesktopsThroughItsOnScreenList)
{
    auto& app = backend_.addApp(50, "a", "A");
    app.addWindow("here", {0, 0, 100, 100});
    app.addWindow("away", {300, 0, 100, 100}, {.desktop = 1});

    // The backend's own on-screen provider is used instead of the fixture's, and with it the
    // window put on desktop 1 is left out.
    const Workspace workspace = WindowEngine::capture("Desk", backend_, DesktopScope::currentOnly,
                                                      backend_.onScreenProvider(), [this] { return displays_; });
    ASSERT_EQ(workspace.windows.size(), 1u);
    EXPECT_EQ(workspace.windows[0].title, "here");
    EXPECT_EQ(backend_.totalMoved(), 0); // capture never moves
}

// The layout keeps the flags that are set, the desktop when saved across desktops, and the
// windows' stacking order among themselves, counted from 0.
TEST_F(WindowEngineCaptureTest, RecordsStatesAndTheStackingOrderOfTheSavedWindows)
{
    backend_.setReportsStates(true);
    auto& term = backend_.addApp(50, "term", "Terminal");
    auto& shell = term.addWindow("shell", {10, 20, 300, 200});
    shell.stacking = 7;
    auto& calc = backend_.addApp(60, "calc", "Calculator").addWindow("Calculator", {0, 0, 800, 600}, {.desktop = 2});
    // The false fullscreen flag is not kept: only flags that are set reach the saved state, so the
    // expectation below has it unset.
    calc.state = {true, true, false, std::nullopt};
    calc.stacking = 9;
    // The clock overlaps no display, so it falls back to A, the main one. It is still saved and
    // still takes part in the stacking ranks.
    auto& clock = backend_.addApp(70, "clock", "Clock").addWindow("clock", {5000, 5000, 10, 10}); // on no display
    clock.stacking = 3;
    backend_.addApp(80, "old", "Old").addWindow("unstacked", {0, 0, 10, 10});

    for (const DesktopScope scope : {DesktopScope::acrossDesktops, DesktopScope::currentOnly}) {
        SCOPED_TRACE(scope == DesktopScope::acrossDesktops ? "across desktops" : "current desktop");
        onScreen_.reset(); // no filtering: every window is kept
        const Workspace workspace = capture(scope);
        ASSERT_EQ(workspace.windows.size(), 4u);
        const bool across = scope == DesktopScope::acrossDesktops;
        // Desktop numbers are saved only across desktops; in currentOnly scope the desktop stays
        // unset.
        const auto desktop = [&](std::uint32_t d) { return across ? std::optional(d) : std::nullopt; };
        EXPECT_EQ(workspace.windows[0].state, (WindowState{{}, {}, {}, desktop(0)}));
        EXPECT_EQ(workspace.windows[1].state, (WindowState{true, true, {}, desktop(2)}));
        // The raw stacking values 7, 9 and 3 become ranks by their order among the saved windows:
        // 3→0, 7→1, 9→2. The window that reported no value gets no rank.
        EXPECT_EQ(workspace.windows[0].stacking, 1u);
        EXPECT_EQ(workspace.windows[1].stacking, 2u);
        EXPECT_EQ(workspace.windows[2].stacking, 0u);
        EXPECT_EQ(workspace.windows[3].stacking, std::nullopt);
    }
}

TEST_F(WindowEngineCaptureTest, NoDisplaysGiveAnEmptySignatureAndNoWindows)
{
    backend_.addApp(50, "a", "A").addWindow("one", {0, 0, 10, 10});
    // With no displays nothing can be placed, although the backend still lists a window.
    displays_.clear();

    const Workspace workspace = capture(DesktopScope::acrossDesktops);
    EXPECT_TRUE(workspace.displaySignature.empty());
    EXPECT_TRUE(workspace.windows.empty());
}

TEST_F(WindowEngineCaptureTest, WithoutPermissionTheWorkspaceHasNoWindows)
{
    backend_.addApp(50, "a", "A").addWindow("one", {0, 0, 10, 10});
    backend_.setPermission(PermissionState::needsAccessibility);

    // Without permission the window list is empty, but the display signature is still taken.
    const Workspace workspace = capture(DesktopScope::currentOnly);
    EXPECT_TRUE(workspace.windows.empty());
    EXPECT_THAT(workspace.displaySignature, ElementsAre("A", "B"));
}

} // namespace
} // namespace vantrel::core
