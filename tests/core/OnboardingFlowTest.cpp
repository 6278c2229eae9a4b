/*
 * Checks the onboarding page sequence. It covers the three steps and their raw numbers, how next()
 * and back() move through them, and how the permission state can stop next() on the permission
 * page. It also checks that finish() stores a completion flag in the defaults, which a new flow
 * built on the same defaults reads back. The fixture counts each onChange call, so every test can
 * tell a real page change from a call that changed nothing.
 */
#include "core/onboarding/OnboardingFlow.h"
#include "tests/fakes/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {
using fakes::MemoryDefaults;


class OnboardingFlowTest : public ::testing::Test {
protected:
    OnboardingFlowTest()
    {
        // onChange is set after flow_ is built, so nothing published during construction is
        // counted; changes_ holds only what the test body causes.
        flow_.onChange = [this] { ++changes_; };
    }

    MemoryDefaults defaults_;
    // Declared after defaults_ because members initialise in declaration order, and the flow reads
    // and writes those defaults from construction on.
    OnboardingFlow flow_{defaults_};
    int changes_ = 0;
};

TEST(OnboardingStepTest, RawValuesAndPageOrder)
{
    EXPECT_EQ(allOnboardingSteps().size(), 3u);
    for (const auto step : allOnboardingSteps()) {
        SCOPED_TRACE(rawValue(step));
        // Round trip: each step's raw value maps back to the same step.
        EXPECT_EQ(onboardingStepFromRaw(rawValue(step)), step);
    }
    EXPECT_EQ(rawValue(OnboardingStep::welcome), 0);
    EXPECT_EQ(rawValue(OnboardingStep::tutorial), 2);
    // Raw values outside 0 to 2 give no step rather than being clamped to an end.
    EXPECT_EQ(onboardingStepFromRaw(-1), std::nullopt);
    EXPECT_EQ(onboardingStepFromRaw(3), std::nullopt);
}

TEST_F(OnboardingFlowTest, CompletionFlagLivesInTheDefaults)
{
    EXPECT_EQ(flow_.step(), OnboardingStep::welcome);
    EXPECT_FALSE(flow_.isCompleted());
    EXPECT_TRUE(flow_.shouldShowOnLaunch());

    flow_.finish();
    EXPECT_TRUE(flow_.isCompleted());
    EXPECT_FALSE(flow_.shouldShowOnLaunch());
    // finish() sets the flag without moving the page, so the step stays at welcome.
    EXPECT_EQ(flow_.step(), OnboardingStep::welcome);
    EXPECT_TRUE(defaults_.values.at("onboardingCompleted"));

    // A second flow on the same defaults starts completed, which shows the flag is read from
    // storage rather than kept in the first object.
    const OnboardingFlow later(defaults_);
    EXPECT_TRUE(later.isCompleted());
    EXPECT_FALSE(later.shouldShowOnLaunch());
}

TEST_F(OnboardingFlowTest, PermissionGatesOnlyThePermissionPage)
{
    flow_.next(PermissionState::needsAccessibility);
    EXPECT_EQ(flow_.step(), OnboardingStep::permissions);
    EXPECT_FALSE(flow_.isFirst());

    // A second blocked call leaves the step where it is and changes_ at 1, so a refused advance
    // publishes nothing.
    flow_.next(PermissionState::needsAccessibility);
    EXPECT_EQ(flow_.step(), OnboardingStep::permissions);
    EXPECT_EQ(changes_, 1);

    flow_.next(PermissionState::ready);
    EXPECT_EQ(flow_.step(), OnboardingStep::tutorial);
    EXPECT_TRUE(flow_.isLast());
    EXPECT_EQ(changes_, 2);
}

TEST_F(OnboardingFlowTest, EndsOfThePageListPublishNothing)
{
    flow_.back();
    EXPECT_EQ(flow_.step(), OnboardingStep::welcome);
    EXPECT_TRUE(flow_.isFirst());
    EXPECT_EQ(changes_, 0);

    flow_.next(PermissionState::ready);
    flow_.next(PermissionState::ready);
    // Reset so that only the third next(), made on the last page, is measured.
    changes_ = 0;
    flow_.next(PermissionState::ready);
    EXPECT_EQ(flow_.step(), OnboardingStep::tutorial);
    EXPECT_EQ(changes_, 0);
}

TEST_F(OnboardingFlowTest, BackWalksThePagesInReverse)
{
    flow_.next(PermissionState::ready);
    flow_.next(PermissionState::ready);
    flow_.back();
    EXPECT_EQ(flow_.step(), OnboardingStep::permissions);
    flow_.back();
    EXPECT_EQ(flow_.step(), OnboardingStep::welcome);
    // Two nexts and two backs, each a real move, give 4 changes.
    EXPECT_EQ(changes_, 4);
}

TEST_F(OnboardingFlowTest, RestartRewindsAndKeepsTheFlag)
{
    flow_.next(PermissionState::ready);
    flow_.next(PermissionState::ready);
    flow_.finish();
    changes_ = 0;

    // restart() rewinds to welcome but keeps the completion flag, and publishes one change for the
    // rewind.
    flow_.restart();
    EXPECT_EQ(flow_.step(), OnboardingStep::welcome);
    EXPECT_TRUE(flow_.isCompleted());
    EXPECT_EQ(changes_, 1);
}

TEST(OnboardingFlowCanAdvanceTest, OnlyThePermissionPageWithoutPermissionIsBlocked)
{
    for (const auto step : allOnboardingSteps()) {
        for (const auto permission : {PermissionState::ready, PermissionState::needsAccessibility}) {
            SCOPED_TRACE(testing::Message() << "step " << rawValue(step) << ", ready "
                                            << (permission == PermissionState::ready));
            // Only this pair of step and permission should block; the two loops check all six
            // combinations.
            const bool blocked = step == OnboardingStep::permissions
                && permission == PermissionState::needsAccessibility;
            EXPECT_EQ(OnboardingFlow::canAdvance(step, permission), !blocked);
        }
    }
}

} // namespace
} // namespace vantrel::core
