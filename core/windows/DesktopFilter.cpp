#include "core/windows/DesktopFilter.h"

#include <cmath>

namespace vantrel::core {

std::string_view rawValue(DesktopScope scope)
{
    switch (scope) {
    case DesktopScope::currentOnly:
        return "currentOnly";
    case DesktopScope::acrossDesktops:
        return "acrossDesktops";
    }
    return "currentOnly";
}

std::optional<DesktopScope> desktopScopeFromRaw(std::string_view raw)
{
    if (raw == "currentOnly")
        return DesktopScope::currentOnly;
    if (raw == "acrossDesktops")
        return DesktopScope::acrossDesktops;
    return std::nullopt;
}

namespace DesktopFilter {
namespace {

// Written as "<=" so that a NaN on either side (or in the tolerance) never counts as close.
bool within(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

bool isOnCurrentDesktop(const LiveWindow& window, const std::vector<OnScreenWindow>& onScreen,
                        double tolerance)
{
    const std::optional<std::int32_t> pid = window.pid();
    if (!pid)
        return true; // cannot be paired, so it is never filtered out

    const Rect& frame = window.frame;
    for (const OnScreenWindow& candidate : onScreen) {
        if (candidate.pid == *pid && within(candidate.frame.minX(), frame.minX(), tolerance)
            && within(candidate.frame.minY(), frame.minY(), tolerance)
            && within(candidate.frame.width, frame.width, tolerance)
            && within(candidate.frame.height, frame.height, tolerance))
            return true;
    }
    return false;
}

} // namespace DesktopFilter
} // namespace vantrel::core
