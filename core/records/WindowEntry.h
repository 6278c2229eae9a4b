#pragma once

#include "core/common/Rect.h"
#include "core/common/TilingPlace.h"
#include "core/common/WindowState.h"
#include "core/text/Text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::core {

// One saved window of a workspace. `relativeFrame` is the window's frame minus its display's
// origin, in points.
struct WindowEntry {
    std::string bundleID;
    std::string appName;
    std::string title;
    std::string displayUUID;
    Rect relativeFrame;
    // Kept where the window system tiles (sway); files without it read as unknown.
    TilingPlace tiling = {};
    // Maximised, fullscreen and desktop as saved where the window system says; unknown in files
    // without them.
    WindowState state = {};
    // The window's place among the layout's windows from bottom to top, where it was saved.
    std::optional<std::uint32_t> stacking = std::nullopt;

    friend bool operator==(const WindowEntry& a, const WindowEntry& b)
    {
        return text::canonicallyEqual(a.bundleID, b.bundleID)
            && text::canonicallyEqual(a.appName, b.appName)
            && text::canonicallyEqual(a.title, b.title)
            && text::canonicallyEqual(a.displayUUID, b.displayUUID)
            && a.relativeFrame == b.relativeFrame && a.tiling == b.tiling
            && a.state == b.state && a.stacking == b.stacking;
    }
};

} // namespace vantrel::core
