#pragma once

class QQmlEngine;

namespace vantrel::app {

// Makes the QML module "Vantrel.FirstRun" (OnboardingWindow, UpdateSection, …) importable in
// `engine`. Safe to call more than once.
void registerFirstRunQml(QQmlEngine& engine);

} // namespace vantrel::app
