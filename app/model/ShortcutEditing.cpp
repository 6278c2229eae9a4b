/*
 * Runs the shortcut editor under a row. begin opens the editor on a layout and closes the rename
 * field. assign hands a key combination, or none to clear it, to the controller once the model is
 * writable. assignNow turns the outcome into a status line, the `takenBy` name of a conflicting
 * layout, and whether the editor closes. The QML entry points look the layout up by name and
 * refuse negative key codes or modifiers before building a KeyCombo.
 */
#include "app/model/ShortcutEditing.h"

#include "app/model/AppModel.h"
#include "app/model/Renaming.h"
#include "translation/Translation.h"
#include "core/common/Overloaded.h"
#include "core/engine/OutcomeText.h"

#include <variant>

namespace vantrel::app {

ShortcutEditing::ShortcutEditing(AppModel& model, QObject* parent)
    : OpenPanel(model, parent)
{
}

void ShortcutEditing::begin(const core::Workspace& workspace)
{
    setWorkspace(workspace);
    model_.renaming().close();
}

void ShortcutEditing::begin(const QString& name)
{
    if (const auto workspace = model_.find(name))
        begin(*workspace);
}

void ShortcutEditing::setTakenBy(const QString& name)
{
    if (takenBy_ == name)
        return;
    takenBy_ = name;
    emit takenByChanged();
}

bool ShortcutEditing::assign(std::optional<core::KeyCombo> combo, const core::Workspace& workspace)
{
    const auto assigned = std::make_shared<bool>(false);
    // True only when `now` is true and the assignment already ran and succeeded; the shared flag
    // keeps the write valid whenever the lambda runs.
    const bool now = model_.whenWritable([this, assigned, combo, workspace] { *assigned = assignNow(combo, workspace); });
    return now && *assigned;
}

bool ShortcutEditing::assignNow(std::optional<core::KeyCombo> combo, const core::Workspace& workspace)
{
    // The previous conflict's holder is cleared before each attempt, so only the latest
    // combination's conflict is shown.
    setTakenBy(QString());
    const core::HotKeyOutcome outcome = model_.controller().assignHotKey(combo, workspace.name);
    // Shared by Assigned and Cleared: it reloads the list, stops with the editor open if the write
    // failed, and otherwise closes the editor and reports success.
    const auto changed = [&] {
        model_.reloadWorkspaces();
        if (model_.reportUnwritten())
            return false;
        model_.reportRefusedShortcuts();
        close();
        return true;
    };
    return std::visit(core::Overloaded{
                          [&](const core::HotKeyOutcome::Conflict& conflict) {
                              // A conflict keeps the editor open and names the layout that holds
                              // the combination.
                              setTakenBy(QString::fromStdString(conflict.holder));
                              model_.setStatus(core::OutcomeText::conflict(conflict.combo, conflict.holder, translation::translateText));
                              return false;
                          },
                          [&](const core::HotKeyOutcome::Assigned&) { return changed(); },
                          [&](const core::HotKeyOutcome::Cleared&) { return changed(); },
                          [&](const core::HotKeyOutcome::NotFound&) { return false; },
                          [&](const core::HotKeyOutcome::TakesOverTyping& typing) {
                              model_.setStatus(core::OutcomeText::takesOverTyping(typing.combo, translation::translateText));
                              return false;
                          },
                      },
                      outcome.value);
}

bool ShortcutEditing::assign(const QString& name, int keyCode, int modifiers)
{
    const auto workspace = model_.find(name);
    // Negative values would wrap around when cast to uint32, so they are refused.
    if (!workspace || keyCode < 0 || modifiers < 0)
        return false;
    return assign(core::KeyCombo{static_cast<std::uint32_t>(keyCode), static_cast<std::uint32_t>(modifiers)},
                  *workspace);
}

bool ShortcutEditing::clear(const QString& name)
{
    const auto workspace = model_.find(name);
    // Clearing is an assign with no combination; an unknown name returns false.
    return workspace && assign(std::nullopt, *workspace);
}

} // namespace vantrel::app
