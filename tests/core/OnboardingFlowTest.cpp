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
        flow.onChange = [this] { ++changes; };
    }

    MemoryDefaults defaults;
    OnboardingFlow flow{defaults};
    int changes = 0;
};

TEST(OnboardingStepTest, RawValuesAndPageOrder)
{
    EXPECT_EQ(allOnboardingSteps().size(), 3u);
    for (const auto step : allOnboardingSteps()) {
        SCOPED_TRACE(rawValue(step));
        EXPECT_EQ(onboardingStepFromRaw(rawValue(step)), step);
    }
    EXPECT_EQ(rawValue(OnboardingStep::welcome), 0);
    EXPECT_EQ(rawValue(OnboardingStep::tutorial), 2);
    EXPECT_EQ(onboardingStepFromRaw(-1), std::nullopt);
    EXPECT_EQ(onboardingStepFromRaw(3), std::nullopt);
}

TEST_F(OnboardingFlowTest, CompletionFlagLivesInTheDefaults)
{
    EXPECT_EQ(flow.step(), OnboardingStep::welcome);
    EXPECT_FALSE(flow.isCompleted());
    EXPECT_TRUE(flow.shouldShowOnLaunch());

    flow.finish();
    EXPECT_TRUE(flow.isCompleted());
    EXPECT_FALSE(flow.shouldShowOnLaunch());
    EXPECT_EQ(flow.step(), OnboardingStep::welcome);
    EXPECT_TRUE(defaults.values.at("onboardingCompleted"));

    const OnboardingFlow later(defaults);
    EXPECT_TRUE(later.isCompleted());
    EXPECT_FALSE(later.shouldShowOnLaunch());
}

TEST_F(OnboardingFlowTest, PermissionGatesOnlyThePermissionPage)
{
    flow.next(PermissionState::needsAccessibility);
    EXPECT_EQ(flow.step(), OnboardingStep::permissions);
    EXPECT_FALSE(flow.isFirst());

    flow.next(PermissionState::needsAccessibility);
    EXPECT_EQ(flow.step(), OnboardingStep::permissions);
    EXPECT_EQ(changes, 1);

    flow.next(PermissionState::ready);
    EXPECT_EQ(flow.step(), OnboardingStep::tutorial);
    EXPECT_TRUE(flow.isLast());
    EXPECT_EQ(changes, 2);
}

TEST_F(OnboardingFlowTest, EndsOfThePageListPublishNothing)
{
    flow.back();
    EXPECT_EQ(flow.step(), OnboardingStep::welcome);
    EXPECT_TRUE(flow.isFirst());
    EXPECT_EQ(changes, 0);

    flow.next(PermissionState::ready);
    flow.next(PermissionState::ready);
    changes = 0;
    flow.next(PermissionState::ready);
    EXPECT_EQ(flow.step(), OnboardingStep::tutorial);
    EXPECT_EQ(changes, 0);
}

TEST_F(OnboardingFlowTest, BackWalksThePagesInReverse)
{
    flow.next(PermissionState::ready);
    flow.next(PermissionState::ready);
    flow.back();
    EXPECT_EQ(flow.step(), OnboardingStep::permissions);
    flow.back();
    EXPECT_EQ(flow.step(), OnboardingStep::welcome);
    EXPECT_EQ(changes, 4);
}

TEST_F(OnboardingFlowTest, RestartRewindsAndKeepsTheFlag)
{
    flow.next(PermissionState::ready);
    flow.next(PermissionState::ready);
    flow.finish();
    changes = 0;

    flow.restart();
    EXPECT_EQ(flow.step(), OnboardingStep::welcome);
    EXPECT_TRUE(flow.isCompleted());
    EXPECT_EQ(changes, 1);
}

TEST(OnboardingFlowCanAdvanceTest, OnlyThePermissionPageWithoutPermissionIsBlocked)
{
    for (const auto step : allOnboardingSteps()) {
        for (const auto permission : {PermissionState::ready, PermissionState::needsAccessibility}) {
            SCOPED_TRACE(testing::Message() << "step " << rawValue(step) << ", ready "
                                            << (permission == PermissionState::ready));
            const bool blocked = step == OnboardingStep::permissions
                && permission == PermissionState::needsAccessibility;
            EXPECT_EQ(OnboardingFlow::canAdvance(step, permission), !blocked);
        }
    }
}

} // namespace
} // namespace vantrel::core
