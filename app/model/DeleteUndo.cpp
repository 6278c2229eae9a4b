/*
 * Keeps a copy of the last deleted layout and its index in the model's list for `offerSeconds`, so
 * that it can be put back. remember copies the entry before the delete and schedules the expiry on
 * the main queue. A later remember cancels the earlier timer, so only the latest delete is kept.
 * undo moves the copy out, dismisses the offer, and restores the layout through the controller
 * once the model is writable.
 */
#include "app/model/DeleteUndo.h"

#include "app/model/AppModel.h"

#include <QPointer>

#include <algorithm>
#include <iterator>

namespace vantrel::app {

DeleteUndo::DeleteUndo(AppModel& model, core::MainQueue& queue, QObject* parent)
    : QObject(parent)
    , model_(model)
    , queue_(queue)
{
}

DeleteUndo::~DeleteUndo()
{
    if (cancelExpiry_)
        cancelExpiry_();
}

QString DeleteUndo::name() const
{
    return deleted_ ? QString::fromStdString(deleted_->name) : QString();
}

void DeleteUndo::remember(const core::Workspace& workspace)
{
    const auto& list = model_.workspaces();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const core::Workspace& w) { return w.name == workspace.name; });
    // A layout that is not in the list is ignored, and any earlier offer stays as it was.
    if (found == list.end())
        return;
    if (cancelExpiry_)
        cancelExpiry_();
    deleted_ = *found;
    index_ = static_cast<std::size_t>(std::distance(list.begin(), found));
    // The queue outlives the model that owns this object.
    QPointer<DeleteUndo> self(this);
    cancelExpiry_ = queue_.postAfter(offerSeconds, [self] {
        if (!self)
            return;
        // Cleared first so that dismiss does not call the cancel handle of a timer that has
        // already fired.
        self->cancelExpiry_ = nullptr;
        self->dismiss();
    });
    emit changed();
}

bool DeleteUndo::undo()
{
    if (!deleted_)
        return false;
    // Moved out before dismiss, which resets `deleted_`.
    core::Workspace workspace = std::move(*deleted_);
    dismiss();
    const auto restored = std::make_shared<bool>(false);
    const bool now = model_.whenWritable([this, restored, workspace = std::move(workspace), index = index_]() mutable {
        if (!model_.controller().restoreWorkspace(std::move(workspace), index)) {
            model_.reportUnwritten();
            return;
        }
        // The same refresh as after a change made from the command line.
        model_.commandFinished(true, {});
        model_.reportRefusedShortcuts();
        *restored = true;
    });
    // The flag is shared so the lambda can always write it. The result is true only when `now` is
    // true and the lambda has already set the flag after a successful restore.
    return now && *restored;
}

void DeleteUndo::dismiss()
{
    if (cancelExpiry_) {
        cancelExpiry_();
        cancelExpiry_ = nullptr;
    }
    // Repeated dismisses emit `changed` only the first time.
    if (!deleted_)
        return;
    deleted_.reset();
    emit changed();
}

} // namespace vantrel::app
