#pragma once

#include <cstdint>
#include <optional>

namespace vantrel::core {

// What a window manager keeps about a window besides its frame: maximised along either axis,
// fullscreen, and the desktop it is on. Each value is unknown (empty) where the window system
// does not say, and in layouts saved without it.
struct WindowState {
    // The desktop value of a window shown on every desktop.
    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    std::optional<bool> maximizedHorizontally = std::nullopt;
    std::optional<bool> maximizedVertically = std::nullopt;
    std::optional<bool> fullscreen = std::nullopt;
    std::optional<std::uint32_t> desktop = std::nullopt; // counted from 0, or allDesktops

    // True when `saved` asks for nothing this state does not already have. A value the window
    // system does not report cannot be restored there either, and asks for nothing.
    bool satisfies(const WindowState& saved) const
    {
        const auto meets = [](const auto& live, const auto& want) { return !want || !live || want == live; };
        return meets(maximizedHorizontally, saved.maximizedHorizontally)
            && meets(maximizedVertically, saved.maximizedVertically) && meets(fullscreen, saved.fullscreen)
            && meets(desktop, saved.desktop);
    }

    // Whether the window system, not the frame, decides the window's extent along each axis.
    bool fillsHorizontally() const { return maximizedHorizontally.value_or(false) || fullscreen.value_or(false); }
    bool fillsVertically() const { return maximizedVertically.value_or(false) || fullscreen.value_or(false); }

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

} // namespace vantrel::core
