/*
 * Tracks whether the last window-moving apply can be undone and offers the undo in two places. The
 * panel's `available` flag follows offer and withdraw as the status line changes, and a desktop
 * notification follows an automatic apply. recordChanged bumps a generation counter whenever the
 * controller's record changes. Each offer carries the generation it was made for, so
 * undoGeneration ignores a stale one. The undo itself runs asynchronously on the controller and
 * reports through the model's status line.
 */
#include "app/model/ApplyUndoOffer.h"

#include "app/model/AppModel.h"
#include "app/platform/DesktopNotifying.h"
#include "core/engine/OutcomeText.h"
#include "translation/Translation.h"

#include <QPointer>

namespace vantrel::app {

ApplyUndoOffer::ApplyUndoOffer(AppModel& model, DesktopNotifying* notifications, QObject* parent)
    : QObject(parent)
    , model_(model)
    , notifications_(notifications)
{
}

ApplyUndoOffer::~ApplyUndoOffer()
{
    if (notifications_)
        notifications_->withdraw();
}

void ApplyUndoOffer::setAvailable(bool available)
{
    if (available_ == available)
        return;
    available_ = available;
    emit changed();
}

void ApplyUndoOffer::recordChanged(bool present)
{
    // Bumped first so that any undo captured earlier no longer matches; for example, a
    // notification made at generation 3 does nothing once a new apply has made it 4.
    ++generation_;
    hasRecord_ = present;
    setAvailable(false);
    if (notifications_)
        notifications_->withdraw();
}

void ApplyUndoOffer::offer()
{
    // With no record, the offer leaves `available` false.
    setAvailable(hasRecord_);
}

void ApplyUndoOffer::withdraw()
{
    setAvailable(false);
}

void ApplyUndoOffer::notifyAutomatic(const QString& name, std::int64_t moved)
{
    if (!notifications_ || !hasRecord_)
        return;
    const QString summary = tr("「%1」を自動で適用しました").arg(name);
    const QString body = tr("ディスプレイの変化に合わせて、%nウィンドウを移動しました。", nullptr, static_cast<int>(moved));
    // The notification's action may run after this object is gone: the QPointer turns that into a
    // no-op, and the captured generation ties the action to this record.
    QPointer<ApplyUndoOffer> self(this);
    const std::uint64_t generation = generation_;
    notifications_->show(summary, body, tr("元に戻す"),
                         [self, generation] {
                             if (self)
                                 self->undoGeneration(generation);
                         });
}

void ApplyUndoOffer::undo()
{
    undoGeneration(generation_);
}

void ApplyUndoOffer::undoGeneration(std::uint64_t generation)
{
    // A later apply replaced the record this offer was made for.
    if (generation != generation_ || !hasRecord_)
        return;
    // Cleared before the asynchronous undo starts, so the panel cannot start a second undo while
    // the first is running.
    setAvailable(false);
    QPointer<ApplyUndoOffer> self(this);
    model_.controller().undoLastApplyAsync([self](const core::UndoOutcome& outcome) {
        if (self)
            self->model_.setStatus(core::OutcomeText::forUndo(outcome, translation::translateText));
    });
}

} // namespace vantrel::app
