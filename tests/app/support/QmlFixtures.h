#pragma once

#include "tests/app/support/ModelFixture.h"

#include <QObject>
#include <QVariant>

#include <memory>
#include <vector>

namespace vantrel::app::testing {

// Builds application models on the core's fakes for QML tests and the screenshot renderer.
class QmlFixtures : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QmlFixtures() override;

    // A model whose file holds layouts with these names; the first `shortcuts` of them get the
    // shortcuts Shift+Super+1, Shift+Super+2, … Two editor windows and a terminal run on the main display.
    Q_INVOKABLE QObject* createModel(const QStringList& names, int shortcuts = 0);
    // The displays of the latest model: a main display and a second one to its right.
    Q_INVOKABLE void useTwoDisplays();
    // As if the second display were plugged in while the application runs: the displays change,
    // the platform reports it and the debounce passes.
    Q_INVOKABLE void plugSecondDisplay();
    // The latest model's backend loses (or regains) the permission; the model checks at once.
    Q_INVOKABLE void setPermissionMissing(bool missing);
    // The latest model's first editor window moves to `x`, `y` (as the user would move it).
    Q_INVOKABLE void moveEditorWindow(double x, double y);
    // Where that window stands: [x, y].
    Q_INVOKABLE QVariantList editorWindowPosition();
    // Runs what the latest model's main queue holds that is due within `seconds`.
    Q_INVOKABLE void advance(double seconds);
    // Key presses of the latest model's grab system.
    Q_INVOKABLE bool pressHotKey(int keyCode, int modifiers);
    // The text of the latest model's autostart entry; empty while there is none.
    Q_INVOKABLE QString autostartEntry();

    ModelFixture& latest() { return *fixtures_.back(); }

private:
    std::vector<std::unique_ptr<ModelFixture>> fixtures_;
};

} // namespace vantrel::app::testing
