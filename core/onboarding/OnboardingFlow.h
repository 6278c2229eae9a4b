#pragma once

#include "core/common/UserDefaults.h"
#include "core/windows/WindowBackend.h"

#include <array>
#include <functional>
#include <optional>

namespace vantrel::core {

// The pages of the onboarding window, in order.
enum class OnboardingStep : int { welcome = 0, permissions = 1, tutorial = 2 };

constexpr int rawValue(OnboardingStep step)
{
    return static_cast<int>(step);
}

// The step with that raw value; nothing outside 0–2.
std::optional<OnboardingStep> onboardingStepFromRaw(int raw);

// Every page in order; the window's progress shows raw value + 1 out of this count.
constexpr std::array<OnboardingStep, 3> allOnboardingSteps()
{
    return {OnboardingStep::welcome, OnboardingStep::permissions, OnboardingStep::tutorial};
}

// Which onboarding page shows and whether onboarding was completed. Observable: `onChange` runs
// after every assignment to the step.
class OnboardingFlow {
public:
    // The user-defaults key of the completion flag.
    static constexpr const char* completedKey = "onboardingCompleted";

    explicit OnboardingFlow(UserDefaults& defaults);

    std::function<void()> onChange;

    OnboardingStep step() const { return step_; }

    bool isCompleted() const;
    bool shouldShowOnLaunch() const { return !isCompleted(); }

    // False only when leaving the permission page forward without the permission.
    static bool canAdvance(OnboardingStep from, PermissionState permission);

    bool isFirst() const { return step_ == OnboardingStep::welcome; }
    bool isLast() const { return step_ == OnboardingStep::tutorial; }

    // One page forward; the permission page is left only with the permission granted. The last
    // page has no forward transition (the tutorial ends onboarding with finish()).
    void next(PermissionState permission);
    // One page back; nothing on the first page.
    void back();
    // Marks onboarding as completed; the page stays.
    void finish();
    // Back to the first page; the completion flag is kept.
    void restart();

private:
    void setStep(OnboardingStep step);

    UserDefaults& defaults_;
    OnboardingStep step_ = OnboardingStep::welcome;
};

} // namespace vantrel::core
