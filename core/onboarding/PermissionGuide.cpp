/*
 * Builds the onboarding guide's permission row and the help page it links to, choosing the page
 * from the permission state and what the permission stands on.
 */
#include "core/onboarding/PermissionGuide.h"

namespace vantrel::core::PermissionGuide {

std::optional<std::string> settingsURL(PermissionState state, PermissionSubject subject)
{
    switch (state) {
    case PermissionState::needsAccessibility:
        // An unsupported desktop gets its own help page; every other subject shares the
        // accessibility page.
        return std::string(subject == PermissionSubject::unsupportedDesktop ? unsupportedDesktopURL
                                                                            : accessibilitySettingsURL);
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

std::vector<PermissionRow> rows(PermissionState state, PermissionSubject subject)
{
    // granted and settingsURL come from the same state, so a ready row carries no page.
    return {PermissionRow{
        .kind = PermissionKind::accessibility,
        .granted = state == PermissionState::ready,
        .settingsURL = settingsURL(state, subject),
        .subject = subject,
    }};
}

} // namespace vantrel::core::PermissionGuide
