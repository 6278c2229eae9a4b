#pragma once

#include "core/common/Rect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::core {

// What a window manager keeps about a window besides its frame: maximised along either axis,
// fullscreen, the desktop it is on and, on KDE Plasma, its activity. Each value is unknown (empty) where the window system
// does not say, and in layouts saved without it.
struct WindowState {
    // The desktop value of a window shown on every desktop.
    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    std::optional<bool> maximizedHorizontally = std::nullopt;
    std::optional<bool> maximizedVertically = std::nullopt;
    std::optional<bool> fullscreen = std::nullopt;
    std::optional<std::uint32_t> desktop = std::nullopt; // counted from 0, or allDesktops
    // The activity's identifier; empty for a window shown in every activity.
    std::optional<std::string> activity = std::nullopt;

    // True when `saved` asks for nothing this state does not already have. A value the window
    // system does not report cannot be restored there either, and asks for nothing.
    bool satisfies(const WindowState& saved) const
    {
        const auto meets = [](const auto& live, const auto& want) { return !want || !live || want == live; };
        return meets(maximizedHorizontally, saved.maximizedHorizontally)
            && meets(maximizedVertically, saved.maximizedVertically) && meets(fullscreen, saved.fullscreen)
            && meets(desktop, saved.desktop) && meets(activity, saved.activity);
    }

    // Whether the window system, not the frame, decides the window's extent along each axis.
    bool fillsHorizontally() const { return maximizedHorizontally.value_or(false) || fullscreen.value_or(false); }
    bool fillsVertically() const { return maximizedVertically.value_or(false) || fullscreen.value_or(false); }

    // Where a window to take this state is put before it takes it, `filled` being the extent it
    // will fill: along an axis it fills, it keeps its own extent `own` (at most the filled one),
    // centred, so that leaving the state later gives back a sensible size.
    Rect restoredFrameIn(const Rect& filled, const Rect& own) const
    {
        Rect at = filled;
        if (fillsHorizontally()) {
            at.width = std::min(own.width, filled.width);
            at.x += std::round((filled.width - at.width) / 2);
        }
        if (fillsVertically()) {
            at.height = std::min(own.height, filled.height);
            at.y += std::round((filled.height - at.height) / 2);
        }
        return at;
    }

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

} // namespace vantrel::core
