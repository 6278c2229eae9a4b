/*
 * Checks quickApplyList, which splits saved layouts into those made for the connected displays and
 * the rest. Both groups are returned as indices into the input, under a limit on how many are
 * listed in all. Matching layouts keep their places ahead of the others when the limit cuts, and
 * leftOut counts the layouts cut.
 */
#include "core/engine/QuickApplyList.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

Workspace saved(const std::string& name, std::vector<std::string> signature)
{
    Workspace workspace;
    workspace.name = name;
    workspace.displaySignature = std::move(signature);
    return workspace;
}

TEST(QuickApplyListTest, LayoutsForTheConnectedDisplaysComeFirstAndTheLimitCutsTheOthers)
{
    const std::vector<Workspace> workspaces = {
        saved("Laptop", {"A"}), saved("Desk", {"A", "B"}), saved("Other", {"C"}), saved("Desk 2", {"A", "B"}),
    };
    struct Case {
        const char* label;
        std::vector<std::string> connected;
        std::size_t limit;
        std::vector<std::size_t> first;
        std::vector<std::size_t> others;
        std::size_t leftOut;
    };
    // With A and B connected, only indices 1 and 3 match: Laptop's {A} does not, so a signature
    // must equal the connected set, not be part of it. With limit 3, the two matches and index 0
    // fit and index 2 is cut, giving leftOut 1.
    const std::vector<Case> cases = {
        {"two monitors", {"A", "B"}, 10, {1, 3}, {0, 2}, 0},
        {"laptop alone", {"A"}, 10, {0}, {1, 2, 3}, 0},
        {"unknown displays", {"Z"}, 10, {}, {0, 1, 2, 3}, 0},
        {"nothing connected", {}, 10, {}, {0, 1, 2, 3}, 0},
        {"limit keeps the matching ones", {"A", "B"}, 3, {1, 3}, {0}, 1},
        {"limit below the matching ones", {"A", "B"}, 1, {1}, {}, 3},
        {"no room", {"A"}, 0, {}, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QuickApplyList list = quickApplyList(workspaces, c.connected, c.limit);
        EXPECT_EQ(list.forConnectedDisplays, c.first);
        EXPECT_EQ(list.others, c.others);
        EXPECT_EQ(list.leftOut, c.leftOut);
    }
}

} // namespace
} // namespace vantrel::core
