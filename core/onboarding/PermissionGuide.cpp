#include "core/onboarding/PermissionGuide.h"

namespace vantrel::core::PermissionGuide {

std::optional<std::string> settingsURL(PermissionState state)
{
    switch (state) {
    case PermissionState::needsAccessibility:
        return std::string(accessibilitySettingsURL);
    case PermissionState::ready:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> settingsURL(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::accessibility:
        return std::string(accessibilitySettingsURL);
    }
    return std::nullopt;
}

std::vector<PermissionRow> rows(PermissionState state)
{
    return {PermissionRow{
        .kind = PermissionKind::accessibility,
        .granted = state == PermissionState::ready,
        .settingsURL = settingsURL(state),
    }};
}

} // namespace vantrel::core::PermissionGuide
