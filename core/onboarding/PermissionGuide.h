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

// What the permission stands on in this session, which says what is checked and which help page
// explains it: an X11 window manager that lists and moves windows, KWin's scripting on KDE
// Plasma's Wayland session, our GNOME Shell extension on GNOME's Wayland session, or a Wayland
// desktop this version cannot work with.
enum class PermissionSubject { x11WindowManager, kwinScripting, gnomeExtension, unsupportedDesktop };

// One permission in the onboarding guide.
struct PermissionRow {
    PermissionKind kind = PermissionKind::accessibility;
    bool granted = false;
    // The settings page to open; nothing when there is nothing to do.
    std::optional<std::string> settingsURL;
    PermissionSubject subject = PermissionSubject::x11WindowManager;

    bool isActionable() const { return !granted; }

    friend bool operator==(const PermissionRow&, const PermissionRow&) = default;
};

namespace PermissionGuide {

// The help page shipped with the application that explains what the window manager must offer
// for windows to be read and moved; the application resolves it to its help file.
// It covers KDE Plasma's Wayland session too.
inline constexpr std::string_view accessibilitySettingsURL = "vantrel-help:accessibility";
// The help page about the desktops this version supports, for a desktop it does not.
inline constexpr std::string_view unsupportedDesktopURL = "vantrel-help:unsupported-desktop";

// The page to open for a missing permission; nothing when it is in force.
std::optional<std::string> settingsURL(PermissionState state,
                                       PermissionSubject subject = PermissionSubject::x11WindowManager);
std::optional<std::string> settingsURL(PermissionKind kind);

// Exactly one row, for the accessibility permission, standing on `subject`.
std::vector<PermissionRow> rows(PermissionState state,
                                PermissionSubject subject = PermissionSubject::x11WindowManager);

} // namespace PermissionGuide

} // namespace vantrel::core
