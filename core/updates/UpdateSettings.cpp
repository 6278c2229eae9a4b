/*
 * Mirrors the updater's automatic-check switch in a local field and passes check requests straight
 * to the updater.
 */
#include "core/updates/UpdateSettings.h"

namespace vantrel::core {

UpdateSettings::UpdateSettings(UpdaterControlling& updater)
    : updater_(updater)
    , automaticChecks_(updater.automaticallyChecksForUpdates())
{
}

void UpdateSettings::setAutomaticChecks(bool enabled)
{
    automaticChecks_ = enabled;
    // onChange runs on every call, even when the value is unchanged; only afterwards is the
    // updater written, and only when it differs.
    if (onChange)
        onChange();
    if (updater_.automaticallyChecksForUpdates() != enabled)
        updater_.setAutomaticallyChecksForUpdates(enabled);
}

bool UpdateSettings::canCheckNow() const
{
    return updater_.canCheckForUpdates();
}

void UpdateSettings::checkNow()
{
    updater_.checkForUpdates();
}

} // namespace vantrel::core
