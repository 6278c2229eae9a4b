#pragma once

#include <optional>
#include <string>

namespace vantrel::core {

// Where a tiling compositor keeps a window: floating or in the tiling, on a named workspace.
// Unknown (empty) on window systems without tiling, and in layouts saved there.
struct TilingPlace {
    std::optional<bool> floating;
    std::string workspace;

    // True when `saved` asks for nothing this place does not already have.
    bool satisfies(const TilingPlace& saved) const
    {
        return (!saved.floating || saved.floating == floating) && (saved.workspace.empty() || saved.workspace == workspace);
    }

    friend bool operator==(const TilingPlace&, const TilingPlace&) = default;
};

} // namespace vantrel::core
