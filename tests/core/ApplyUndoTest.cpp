/*
 * Checks ApplyUndo, which records each window's state before an apply together with the frame it
 * was left at, plans the moves that put matching live windows back, and encodes the record to text
 * and decodes it again.
 */
#include "core/engine/ApplyUndo.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

LiveWindow window(std::string id, std::string title, Rect frame)
{
    return LiveWindow{std::move(id), "org.example.Term", "Terminal", std::move(title), frame};
}

// Two windows of one process with the same title are told apart by where the apply left them.
TEST(ApplyUndoTest, PlanMatchesByProcessApplicationTitleAndTheFrameLeftAt)
{
    const ApplyUndoRecord record{"Desk",
                                 {{window("7:0", "~", {0, 0, 100, 100}), {10, 10, 100, 100}},
                                  {window("7:1", "~", {50, 50, 100, 100}), {20, 20, 100, 100}},
                                  {window("8:0", "~", {5, 5, 100, 100}), {30, 30, 100, 100}}}};
    // Matching goes by process, application, title and the frame left at, not by id: live 7:0
    // stands where record 7:1 was left, so it goes back to 7:1's earlier frame, while 9:0 at the
    // third spot is another process and is left alone.
    const std::vector<LiveWindow> listing{
        window("7:0", "~", {20, 20, 100, 100}),  // the second recorded window, now first
        window("7:1", "~", {10, 10, 100, 100}),  // the first
        window("9:0", "~", {30, 30, 100, 100}),  // another process where the third was left
    };
    // What the window was besides its frame goes back with it.
    ApplyUndoRecord withState = record;
    withState.windows[0].before.state = {true, true, false, 1};
    const ApplyUndo::Plan plan = ApplyUndo::plan(record, listing);
    // Moves follow the record's order, so 7:1, matched to the first record, comes first although
    // it is listed second.
    ASSERT_EQ(plan.moves.size(), 2u);
    EXPECT_EQ(plan.moves[0].window.id, "7:1");
    EXPECT_EQ(plan.moves[0].frame, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(plan.moves[1].window.id, "7:0");
    EXPECT_EQ(plan.moves[1].frame, (Rect{50, 50, 100, 100}));
    EXPECT_EQ(plan.leftAlone, 1);
    EXPECT_EQ(ApplyUndo::plan(withState, listing).moves[0].state, (WindowState{true, true, false, 1}));
}

TEST(ApplyUndoTest, TheRecordReadsBackFromItsTextAndDamagedTextIsRefused)
{
    LiveWindow tiled = window("7:0", "caf\u00e9 \"quoted\"", {-5.5, 0, 640, 480});
    tiled.tiling = {true, "3"};
    LiveWindow maximized = window("x:1", "", {});
    maximized.state = {true, false, std::nullopt, 2, "activity-1"};
    const ApplyUndoRecord record{"Desk \u2603", {{tiled, {10, 20, 640, 480}}, {maximized, {1, 2, 3, 4}}}};
    const auto text = ApplyUndo::encode(record);
    ASSERT_TRUE(text);
    EXPECT_EQ(ApplyUndo::decode(*text), record);

    // Refused: empty text, a top-level array, a missing windows list, a non-string name, an empty
    // before, a frame of three numbers, and a number given for fullscreen.
    for (const char* damaged : {"", "[]", "{\"name\":\"a\"}", "{\"name\":1,\"windows\":[]}",
                                "{\"name\":\"a\",\"windows\":[{\"before\":{},\"leftAt\":[0,0,1,1]}]}",
                                "{\"name\":\"a\",\"windows\":[{\"before\":{\"id\":\"1:0\",\"bundleID\":\"b\",\"appName\":\"\","
                                "\"title\":\"\",\"frame\":[0,0,1]},\"leftAt\":[0,0,1,1]}]}",
                                "{\"name\":\"a\",\"windows\":[{\"before\":{\"id\":\"1:0\",\"bundleID\":\"b\",\"appName\":\"\","
                                "\"title\":\"\",\"frame\":[0,0,1,1],\"fullscreen\":1},\"leftAt\":[0,0,1,1]}]}"}) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(ApplyUndo::decode(damaged));
    }
    // 1e308 * 10 overflows to infinity, and encode refuses such a frame by returning no text.
    const ApplyUndoRecord infinite{"Desk", {{window("7:0", "~", {0, 0, 1e308 * 10, 1}), {}}}};
    EXPECT_FALSE(ApplyUndo::encode(infinite));
}

} // namespace
} // namespace vantrel::core
