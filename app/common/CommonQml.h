#pragma once

class QQmlEngine;

namespace vantrel::app {

// Makes the QML module "Vantrel.Common" (Style, WordSafeText), which the onboarding and update
// windows share, importable in `engine`. Safe to call more than once.
void registerCommonQml(QQmlEngine& engine);

} // namespace vantrel::app
