#include "core/launch/OpeningWindowPlacer.h"

#include "tests/fakes/ManualMainQueue.h"
#include "tests/fakes/ManualWindowWatch.h"
#include "tests/fakes/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantrel::core {
namespace {
using fakes::ScriptedWindowBackend;

const DisplayInfo mainDisplay{"MAIN", {0, 0, 1920, 1080}, true, "Built-in"};
const Rect anywhere{500, 500, 300, 200};
const Rect editorOne{10, 20, 800, 600};
const Rect editorTwo{900, 20, 600, 400};
const Rect terminal{100, 700, 640, 300};

Workspace desk()
{
    Workspace workspace;
    workspace.name = "Desk";
    workspace.displaySignature = {"MAIN"};
    workspace.placeOpeningWindows = true;
    workspace.windows = {
        {"org.example.Editor", "Editor", "one", "MAIN", editorOne},
        {"org.example.Term", "Terminal", "three", "MAIN", terminal},
        {"org.example.Editor", "Editor", "two", "MAIN", editorTwo},
    };
    return workspace;
}

class OpeningWindowPlacerTest : public ::testing::Test {
protected:
    // The watch reports a change and the queue runs past the looks it brings: the moves and the
    // looks that confirm the places.
    void windowsChange()
    {
        watch_.report();
        for (int i = 0; i < 40; ++i)
            queue_.advance(timing_.minimumGap);
    }

    ScriptedWindowBackend backend_;
    fakes::ManualWindowWatch watch_;
    fakes::ManualMainQueue queue_;
    OpeningWindowPlacer::Timing timing_;
    OpeningWindowPlacer placer_{backend_, watch_, queue_, [] { return std::vector{mainDisplay}; }, timing_};
};

TEST_F(OpeningWindowPlacerTest, WindowsThatOpenLaterGoToTheirEntriesOnceAndTheRestIsLeftAlone)
{
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("one", anywhere);
    placer_.follow(desk());
    ASSERT_TRUE(watch_.watching());
    windowsChange();
    EXPECT_EQ(editor.window(0).frame, anywhere) << "a window open before is not an opening one";

    // A second editor window takes the entry the first one leaves; the terminal opens as an
    // application of its own.
    editor.addWindow("two", anywhere);
    backend_.addApp(200, "org.example.Term", "Terminal").addWindow("three", anywhere);
    windowsChange();
    EXPECT_EQ(editor.window(1).frame, editorTwo);
    EXPECT_EQ(backend_.app(200)->window(0).frame, terminal);
    EXPECT_EQ(placer_.placed(), 2);

    // Moved by the user afterwards: it stays. A window beyond the layout's entries is not placed.
    editor.window(1).frame = anywhere;
    editor.addWindow("three", {40, 40, 300, 300});
    windowsChange();
    EXPECT_EQ(editor.window(1).frame, anywhere);
    EXPECT_EQ(editor.window(2).frame, (Rect{40, 40, 300, 300}));

    // Following nothing: the watch stops and new windows stay where they open.
    placer_.follow(std::nullopt);
    EXPECT_FALSE(watch_.watching());
    backend_.addApp(300, "org.example.Term", "Terminal").addWindow("three", anywhere);
    windowsChange();
    EXPECT_EQ(backend_.app(300)->window(0).frame, anywhere);
    EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(OpeningWindowPlacerTest, AWindowThatKeepsItsOwnPlaceIsLeftAfterAFewMoves)
{
    placer_.follow(desk());
    auto& term = backend_.addApp(200, "org.example.Term", "Terminal");
    term.addWindow("three", anywhere, {.refusesMove = true, .refusesResize = true});
    std::size_t moves = 0;
    for (int i = 0; i < 8; ++i) {
        windowsChange();
        moves = 0;
        for (const auto& call : backend_.calls())
            moves += std::holds_alternative<ScriptedWindowBackend::SetFramesCall>(call);
    }
    EXPECT_EQ(moves, std::size_t(timing_.movesPerWindow));
    EXPECT_EQ(placer_.placed(), 0);
}

// A client that commits the size it was asked for before ours (sway's tile) undoes the move
// without any report: the looks that confirm the place find it and move the window again. A
// window the user moved meanwhile stays where the user put it.
TEST_F(OpeningWindowPlacerTest, AMoveUndoneByTheClientRightAfterwardsIsMadeAgain)
{
    placer_.follow(desk());
    auto& term = backend_.addApp(200, "org.example.Term", "Terminal");
    term.addWindow("three", anywhere);
    auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
    editor.addWindow("one", anywhere);
    watch_.report();
    queue_.advance(timing_.minimumGap); // the look that moves them
    queue_.advance(timing_.minimumGap); // the look after the moves finds them in place
    ASSERT_EQ(term.window(0).frame, terminal);
    ASSERT_EQ(editor.window(0).frame, editorOne);

    term.window(0).frame = {100, 700, 1280, 720}; // the late commit, unreported
    editor.window(0).frame = {300, 300, 800, 600}; // the user's drag
    for (int i = 0; i < 40; ++i)
        queue_.advance(timing_.minimumGap);
    EXPECT_EQ(term.window(0).frame, terminal);
    EXPECT_EQ(editor.window(0).frame, (Rect{300, 300, 800, 600}));
    EXPECT_EQ(placer_.placed(), 1);
}

TEST(OpeningWindowPlacerChoice, TheLayoutAppliedLastForTheseDisplaysElseTheFirstThatAsks)
{
    auto layout = [](const char* name, std::vector<std::string> signature, bool asks) {
        Workspace w;
        w.name = name;
        w.displaySignature = std::move(signature);
        w.placeOpeningWindows = asks;
        return w;
    };
    const std::vector<Workspace> workspaces = {
        layout("Plain", {"A"}, false), layout("Desk", {"A"}, true), layout("Desk 2", {"A"}, true),
        layout("Away", {"B"}, true),
    };
    struct Case {
        const char* label;
        std::vector<std::string> connected;
        std::optional<std::string> appliedLast;
        std::optional<std::size_t> chosen;
    };
    const std::vector<Case> cases = {
        {"first that asks", {"A"}, std::nullopt, 1},
        {"applied last", {"A"}, "Desk 2", 2},
        {"applied last does not ask", {"A"}, "Plain", 1},
        {"applied last is for other displays", {"A"}, "Away", 1},
        {"other displays", {"B"}, std::nullopt, 3},
        {"no layout for them", {"C"}, "Desk", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OpeningWindowPlacer::choose(workspaces, c.connected, c.appliedLast), c.chosen);
    }
}

} // namespace
} // namespace vantrel::core
