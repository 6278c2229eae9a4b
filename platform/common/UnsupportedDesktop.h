#pragma once

#include "core/engine/OutcomeText.h"
#include "core/onboarding/PermissionGuide.h"
#include "platform/common/Session.h"

#include <string>
#include <string_view>

namespace vantrel::platform::UnsupportedDesktop {

// The status text of a session whose compositor this build cannot work with, with %1 for the
// desktop and %2 for the supported Wayland desktops.
inline constexpr std::string_view statusTemplate =
    "このデスクトップ（%1）にはまだ対応していません。対応しているのは X11 と %2 です";

// The help page that explains it ("vantrel-help:" address, as the permission's).
inline constexpr std::string_view helpAddress = core::PermissionGuide::unsupportedDesktopURL;

// The status text for `system`, translated.
std::string statusText(WindowSystem system, core::OutcomeText::Translate translate);

// The desktop's name for the texts: "GNOME", "sway", or "Wayland" for one we do not know.
std::string desktopLabel(WindowSystem system);

} // namespace vantrel::platform::UnsupportedDesktop
