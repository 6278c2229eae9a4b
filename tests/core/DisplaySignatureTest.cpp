/*
 * Checks that signature reduces a display list to its sorted identifiers, keeping duplicates and
 * case, so the same displays in any order give one signature, and that sameSignature compares two
 * signatures exactly.
 */
#include "core/records/DisplaySignature.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

DisplayInfo display(std::string uuid)
{
    // Only the identifier counts in a signature; frame, main flag and name are fixed.
    return DisplayInfo{std::move(uuid), Rect{0, 0, 100, 100}, false, ""};
}

TEST(DisplaySignatureTest, SortsIdentifiersKeepingDuplicatesAndCase)
{
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> expected;
    };
    // Upper case sorts before lower case, so "DISPLAY-B" precedes "display-b".
    const std::vector<Case> cases = {
        {{"B", "A", "B"}, {"A", "B", "B"}},
        {{}, {}},
        {{"display-b", "DISPLAY-B"}, {"DISPLAY-B", "display-b"}},
        {{"E5C1-0002", "E5C1-0001"}, {"E5C1-0001", "E5C1-0002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        std::vector<DisplayInfo> displays;
        for (const auto& id : c.ids)
            displays.push_back(display(id));
        EXPECT_EQ(signature(displays), c.expected);
    }
}

TEST(DisplaySignatureTest, SameDisplaysInAnyOrderGiveTheSameSignature)
{
    const auto a = signature({display("X"), display("Y")});
    const auto b = signature({display("Y"), display("X")});
    EXPECT_TRUE(sameSignature(a, b));
    EXPECT_FALSE(sameSignature(a, {"X"}));
    // Identifiers that differ only in case are different displays.
    EXPECT_FALSE(sameSignature({"x"}, {"X"}));
}

} // namespace
} // namespace vantrel::core
