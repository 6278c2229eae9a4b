#pragma once

class QQmlEngine;

namespace vantrel::app {

// Makes the QML module "Vantrel.Updates" (UpdateWindow, UpdateSection) importable in `engine`,
// with the shared module it imports. Safe to call more than once.
void registerUpdatesQml(QQmlEngine& engine);

} // namespace vantrel::app
