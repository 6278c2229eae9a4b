#pragma once

class QQmlEngine;

namespace vantrel::app {

// Makes the QML module "Vantrel.Onboarding" (OnboardingWindow, the tutorial, …) importable in
// `engine`, with the shared module it imports. Safe to call more than once.
void registerOnboardingQml(QQmlEngine& engine);

} // namespace vantrel::app
