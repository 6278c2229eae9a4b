/*
 * Keeps which onboarding page shows and stores completion in user defaults. Every page move goes
 * through setStep, so onChange runs after each one, even when restart reassigns welcome; finish
 * only writes the flag.
 */
#include "core/onboarding/OnboardingFlow.h"

namespace vantrel::core {

// Linear search over the three steps; a raw value such as 3 or -1 matches none.
std::optional<OnboardingStep> onboardingStepFromRaw(int raw)
{
    for (const auto step : allOnboardingSteps()) {
        if (rawValue(step) == raw)
            return step;
    }
    return std::nullopt;
}

OnboardingFlow::OnboardingFlow(UserDefaults& defaults)
    : defaults_(defaults)
{
}

bool OnboardingFlow::isCompleted() const
{
    return defaults_.boolValue(completedKey);
}

bool OnboardingFlow::canAdvance(OnboardingStep from, PermissionState permission)
{
    return !(from == OnboardingStep::permissions && permission != PermissionState::ready);
}

void OnboardingFlow::next(PermissionState permission)
{
    // Checked before the switch, so on the permission page without the permission neither the step
    // nor onChange changes.
    if (!canAdvance(step_, permission))
        return;
    switch (step_) {
    case OnboardingStep::welcome:
        setStep(OnboardingStep::permissions);
        break;
    case OnboardingStep::permissions:
        setStep(OnboardingStep::tutorial);
        break;
    // No setStep here, so next on the tutorial leaves onChange silent.
    case OnboardingStep::tutorial:
        break;
    }
}

void OnboardingFlow::back()
{
    switch (step_) {
    case OnboardingStep::welcome:
        break;
    case OnboardingStep::permissions:
        setStep(OnboardingStep::welcome);
        break;
    case OnboardingStep::tutorial:
        setStep(OnboardingStep::permissions);
        break;
    }
}

void OnboardingFlow::finish()
{
    defaults_.setBoolValue(completedKey, true);
}

void OnboardingFlow::restart()
{
    setStep(OnboardingStep::welcome);
}

void OnboardingFlow::setStep(OnboardingStep step)
{
    step_ = step;
    if (onChange)
        onChange();
}

} // namespace vantrel::core
