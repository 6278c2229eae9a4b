#pragma once

#include "core/records/Workspace.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel::core {

// The layouts the tray's menu offers to apply with one click.
struct QuickApplyList {
    // Indexes into the given workspaces: first those saved for the displays connected now, then
    // the others, each group in the list's own order; at most the limit.
    std::vector<std::size_t> forConnectedDisplays;
    std::vector<std::size_t> others;
    // Layouts left out by the limit.
    std::size_t leftOut = 0;
};

QuickApplyList quickApplyList(const std::vector<Workspace>& workspaces,
                              const std::vector<std::string>& connectedSignature, std::size_t limit);

} // namespace vantrel::core
