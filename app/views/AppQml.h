#pragma once

class QQmlEngine;

namespace vantrel::app {

// Makes the QML module "Vantrel.App" (the panel, its cards and helpers) importable in `engine`,
// with the symbol images it draws. Safe to call more than once per engine.
void registerAppQml(QQmlEngine& engine);

} // namespace vantrel::app
