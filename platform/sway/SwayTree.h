#pragma once

#include "core/common/Rect.h"
#include "platform/sway/SwayIpc.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::sway {

// One window of sway's tree (`get_tree`), as the listing and the moves need it.
struct SwayWindow {
    std::int64_t conId = 0;
    int pid = 0;
    std::string appId; // the Wayland app id, else the Xwayland class
    std::string windowClass; // the Xwayland class; empty for Wayland windows
    std::string title;
    core::Rect frame; // the outer frame: the container with its title bar
    std::string output;
    std::string workspace;
    bool floating = false;
    bool fullscreen = false;
    bool focused = false;
    bool visible = false; // its workspace is shown on its output now
    // Floating windows: the place in sway's drawing order, bottom first (each workspace draws
    // its floating windows in tree order); tiled windows do not overlap and have none.
    std::optional<std::uint32_t> stacking;
    bool scratchpad = false;
};

struct SwayOutput {
    std::string name;
    core::Rect rect;
    std::string currentWorkspace;
    std::vector<std::string> workspaces; // every workspace it holds, shown or not
};

// The windows of the tree in sway's order (outputs, workspaces, tiled then floating containers),
// and the outputs that show workspaces.
struct SwayTree {
    std::vector<SwayWindow> windows;
    std::vector<SwayOutput> outputs;

    static SwayTree parse(const SwayIpc::Json& root);
    static std::optional<SwayTree> read(SwayIpc& ipc);

    const SwayWindow* find(std::int64_t conId) const;
    // The output whose rectangle holds the point; nothing when none does.
    const SwayOutput* outputAt(double x, double y) const;
    // The output that holds the workspace; nothing when no workspace has that name.
    const SwayOutput* outputOfWorkspace(const std::string& workspace) const;
};

} // namespace vantrel::sway
