/*
 * Holds the one layout a per-layout panel is open on, or none, and emits `changed` only when that
 * copy actually differs. follow looks the layout up again by name in a fresh list, so the panel
 * shows current data, and closes the panel when the name is gone.
 */
#include "app/model/OpenPanel.h"

#include "app/model/AppModel.h"

namespace vantrel::app {

OpenPanel::OpenPanel(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
}

void OpenPanel::setWorkspace(std::optional<core::Workspace> workspace)
{
    if (workspace_ == workspace)
        return;
    workspace_ = std::move(workspace);
    emit changed();
}

void OpenPanel::follow(const std::vector<core::Workspace>& list)
{
    if (!workspace_)
        return;
    for (const core::Workspace& candidate : list) {
        if (candidate.name == workspace_->name) {
            setWorkspace(candidate);
            return;
        }
    }
    setWorkspace(std::nullopt);
}

QVariant OpenPanel::entry() const
{
    return workspace_ ? QVariant(AppModel::entryOf(*workspace_)) : QVariant();
}

} // namespace vantrel::app
