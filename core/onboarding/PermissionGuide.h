#pragma once

#include "core/windows/WindowBackend.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

enum class PermissionKind { accessibility };

constexpr std::array<PermissionKind, 1> allPermissionKinds()
{
    return {PermissionKind::accessibility};
}

// One permission in the onboarding guide.
struct PermissionRow {
    PermissionKind kind = PermissionKind::accessibility;
    bool granted = false;
    // The settings page to open; nothing when there is nothing to do.
    std::optional<std::string> settingsURL;

    bool isActionable() const { return !granted; }

    friend bool operator==(const PermissionRow&, const PermissionRow&) = default;
};

namespace PermissionGuide {

// The help page shipped with the application that explains what the window manager must offer
// for windows to be read and moved; the application resolves it to its help file.
inline constexpr std::string_view accessibilitySettingsURL = "vantrel-help:accessibility";

// The page to open for a missing permission; nothing when it is in force.
std::optional<std::string> settingsURL(PermissionState state);
std::optional<std::string> settingsURL(PermissionKind kind);

// Exactly one row, for the accessibility permission.
std::vector<PermissionRow> rows(PermissionState state);

} // namespace PermissionGuide

} // namespace vantrel::core
