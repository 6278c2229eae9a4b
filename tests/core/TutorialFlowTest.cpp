/*
 * Steps the onboarding tutorial through its five targets. It checks that next and back stop at the
 * ends instead of wrapping, that onChange fires only when the index actually changes, and that
 * reset returns to the first target.
 */
#include "core/onboarding/TutorialFlow.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::core {
namespace {

TEST(TutorialFlowTest, VisitsTheTargetsInOrderWithoutWrapping)
{
    TutorialFlow flow;
    int changes = 0;
    // Counts notifications, so refused steps can be told apart from real ones.
    flow.onChange = [&] { ++changes; };

    EXPECT_EQ(flow.count(), 5);
    EXPECT_EQ(flow.index(), 0);
    EXPECT_TRUE(flow.isFirst());
    // back on the first target returns false and fires no notification.
    EXPECT_FALSE(flow.back());
    EXPECT_EQ(flow.index(), 0);
    EXPECT_EQ(changes, 0);

    const std::vector<TutorialTarget> expected = {TutorialTarget::save, TutorialTarget::apply,
                                                  TutorialTarget::more, TutorialTarget::autoApply,
                                                  TutorialTarget::desktop};
    std::vector<TutorialTarget> visited = {flow.target()};
    // Four steps lead from index 0 to the last index, 4, recording each target reached.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(flow.isLast());
        EXPECT_TRUE(flow.next());
        visited.push_back(flow.target());
    }
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(flow.isLast());
    EXPECT_EQ(changes, 4);

    // next on the last target fails and leaves both the target and the change count as they were.
    EXPECT_FALSE(flow.next());
    EXPECT_EQ(flow.index(), 4);
    EXPECT_EQ(flow.target(), TutorialTarget::desktop);
    EXPECT_EQ(changes, 4);

    // back from the end works and notifies, which shows that only the ends refuse.
    EXPECT_TRUE(flow.back());
    EXPECT_EQ(flow.target(), TutorialTarget::autoApply);
    EXPECT_EQ(changes, 5);
}

TEST(TutorialFlowTest, ResetReturnsToTheFirstTarget)
{
    TutorialFlow flow;
    flow.next();
    flow.next();
    int changes = 0;
    // The handler is installed after the two steps, so only the reset's notification is counted:
    // one, from index 2 back to 0.
    flow.onChange = [&] { ++changes; };
    flow.reset();
    EXPECT_EQ(flow.index(), 0);
    EXPECT_EQ(flow.target(), TutorialTarget::save);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace vantrel::core
