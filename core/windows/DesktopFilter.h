#pragma once

#include "core/common/Rect.h"
#include "core/windows/WindowBackend.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::core {

// Whether saving and applying concern the current desktop only or every desktop.
enum class DesktopScope { currentOnly, acrossDesktops };

std::string_view rawValue(DesktopScope scope);
// Exactly "currentOnly" or "acrossDesktops" (case-sensitive); nothing otherwise.
std::optional<DesktopScope> desktopScopeFromRaw(std::string_view raw);

// One window on screen on the current desktop.
struct OnScreenWindow {
    std::int32_t pid = 0;
    Rect frame;

    friend bool operator==(const OnScreenWindow&, const OnScreenWindow&) = default;
};

// Reads the on-screen windows of the current desktop; nothing when the system gives no list.
using OnScreenProvider = std::function<std::optional<std::vector<OnScreenWindow>>()>;

namespace DesktopFilter {

// The tolerance, in points, with which the engine pairs listed and on-screen windows.
inline constexpr double engineTolerance = 2.0;

// True when an on-screen window of the same process has the same frame within `tolerance` on each
// of x, y, width and height; also true for a window without a pid, which cannot be paired.
bool isOnCurrentDesktop(const LiveWindow& window, const std::vector<OnScreenWindow>& onScreen,
                        double tolerance);

} // namespace DesktopFilter
} // namespace vantrel::core
