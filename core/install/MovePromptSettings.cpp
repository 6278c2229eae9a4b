/*
 * Stores the never-ask flag as one boolean user default under `key`; shouldAsk offers a move only
 * when the status is not ok and that flag is unset.
 */
#include "core/install/MovePromptSettings.h"

namespace vantrel::core {

MovePromptSettings::MovePromptSettings(UserDefaults& defaults)
    : defaults_(defaults)
{
}

bool MovePromptSettings::suppressed() const
{
    return defaults_.boolValue(key);
}

void MovePromptSettings::setSuppressed(bool suppressed)
{
    defaults_.setBoolValue(key, suppressed);
}

bool MovePromptSettings::shouldAsk(const InstallStatus& status) const
{
    return !status.isOk() && !suppressed();
}

} // namespace vantrel::core
