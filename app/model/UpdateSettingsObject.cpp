/*
 * Routes the core settings' change callback to the object's notify signal.
 */
#include "app/model/UpdateSettingsObject.h"

#include <QPointer>

namespace vantrel::app {

UpdateSettingsObject::UpdateSettingsObject(core::UpdateSettings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
{
    // The callback stays in the settings after this object is destroyed; the guard then makes it
    // do nothing.
    QPointer<UpdateSettingsObject> guard(this);
    settings.onChange = [guard] {
        if (guard)
            emit guard->automaticChecksChanged();
    };
}

} // namespace vantrel::app
