/*
 * Holds the name that a save under a taken name asks about. setName emits `changed` only on a real
 * change, and confirm overwrites by saving the current windows under that name through the
 * controller, reporting the result through the model.
 */
#include "app/model/OverwriteQuestion.h"

#include "app/model/AppModel.h"

namespace vantrel::app {

OverwriteQuestion::OverwriteQuestion(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
}

void OverwriteQuestion::setName(std::optional<std::string> name)
{
    if (name_ == name)
        return;
    name_ = std::move(name);
    emit changed();
}

bool OverwriteQuestion::confirm()
{
    if (!name_)
        return false;
    // The flag is shared so it stays valid for as long as whenWritable keeps the lambda; confirm
    // returns true only if the save already ran and was reported as a success.
    const auto done = std::make_shared<bool>(false);
    const bool now = model_.whenWritable(
        [this, done, name = *name_] { *done = model_.report(model_.controller().save(name)); });
    return now && *done;
}

QVariant OverwriteQuestion::nameValue() const
{
    return name_ ? QVariant(QString::fromStdString(*name_)) : QVariant();
}

} // namespace vantrel::app
