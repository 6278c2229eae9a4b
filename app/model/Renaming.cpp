/*
 * Runs the rename field under a row. begin opens the field on a layout and closes the shortcut
 * editor, so only one of the two is open. rename asks the controller and maps each result to a
 * status message and to whether the field closes. The QString overload defers the work through
 * whenWritable, using a copy of the layout.
 */
#include "app/model/Renaming.h"

#include "app/model/AppModel.h"
#include "app/model/PreviewPanel.h"
#include "app/model/ShortcutEditing.h"
#include "translation/Translation.h"
#include "core/engine/OutcomeText.h"
#include "core/text/Text.h"

namespace vantrel::app {

Renaming::Renaming(AppModel& model, QObject* parent)
    : OpenPanel(model, parent)
{
}

void Renaming::begin(const QString& name)
{
    if (const auto workspace = model_.find(name)) {
        setWorkspace(workspace);
        model_.shortcutEditing().close();
    }
}

void Renaming::rename(const core::Workspace& workspace, const std::string& newName)
{
    using Result = core::WorkspaceStore::RenameResult;
    switch (model_.controller().rename(workspace.name, newName)) {
    case Result::renamed: {
        // The list is reloaded first so that the preview lookup below finds the new name; if the
        // write failed, it stops here with the field still open.
        model_.reloadWorkspaces();
        if (model_.reportUnwritten())
            break;
        // The lookup uses the trimmed name, so a name typed with surrounding spaces is found
        // without them.
        const std::string trimmed = core::text::trimmed(newName);
        PreviewPanel& preview = model_.preview();
        if (preview.isOpenOn(workspace.name)) {
            std::optional<core::Workspace> renamed;
            for (const core::Workspace& candidate : model_.workspaces()) {
                if (candidate.name == trimmed) {
                    renamed = candidate;
                    break;
                }
            }
            // With no match, `renamed` stays empty and the preview closes.
            preview.setWorkspace(renamed);
        }
        model_.reportRefusedShortcuts();
        model_.setStatus(core::OutcomeText::renamed(workspace.name, trimmed, translation::translateText));
        close();
        break;
    }
    case Result::nameTaken:
        // The field stays open, so the taken name can be edited.
        model_.setStatus(core::OutcomeText::fixed(core::OutcomeText::nameTaken, translation::translateText));
        break;
    case Result::invalidName:
        // A name that is blank after trimming closes the field; a non-blank invalid one is
        // reported as too long.
        if (!core::text::trimmed(newName).empty()) {
            model_.reportNameTooLong(); // the field stays open for a shorter one
            break;
        }
        close();
        break;
    case Result::unchanged:
    case Result::notFound:
        // Both cases leave nothing to edit, so the field closes without a status message.
        close();
        break;
    }
}

void Renaming::rename(const QString& name, const QString& newName)
{
    if (const auto workspace = model_.find(name))
        model_.whenWritable([this, workspace = *workspace, n = newName.toStdString()] { rename(workspace, n); });
    else
        close();
}

} // namespace vantrel::app
