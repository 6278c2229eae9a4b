#pragma once

#include "core/common/MainQueue.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayTree.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::sway {

// Lists and moves the windows of other applications on sway (and i3-compatible wlroots
// compositors), Wayland-native and Xwayland alike, over the IPC socket.
//
// Listing: every window of the tree outside the scratchpad, grouped into applications by pid,
// applications in the order of their first window, windows in tree order; the id is
// "pid:position" as on X11. Application id: the Wayland app id, else the Xwayland class. The
// frame is the container with its title bar. Windows of this process are left out. On screen:
// the windows of the workspaces visible on any output.
//
// Moving: a floating window leaves fullscreen, is resized and then placed (`resize set`, `move
// absolute position`; resizing keeps the centre, so it comes first) and counts once its frame
// has rested at the target (FrameSettling). A tiled window cannot be placed: it goes to the
// output under its target's centre (and that output's shown workspace) and counts when it
// really changed output or came into view; it is never made floating. Commands sway refuses
// are reported on stderr and not counted.
class SwayWindowBackend : public core::WindowBackend {
public:
    // `queue`: where `setFramesAsync` goes on while the frames settle; without one it waits like
    // `setFrames` (a command-line process that waits anyway).
    explicit SwayWindowBackend(SwayIpc& ipc, core::MainQueue* queue = nullptr);
    ~SwayWindowBackend() override;

    core::PermissionState permission(bool prompt) override;
    using core::WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs) override;
    core::MoveReport setFrames(const std::vector<core::WindowMove>& moves) override;
    void setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done) override;

    struct Snapshot {
        std::vector<core::LiveWindow> windows;
        std::vector<core::OnScreenWindow> onScreen;
    };
    std::optional<Snapshot> snapshot();
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows();
    // Floats this process's window of `pid` and `title` (the tray panel) and puts its top left
    // at the point; false while sway does not show it yet or refuses.
    bool placeOwnWindow(std::int64_t pid, const std::string& title, int x, int y);
    // Has sway float every window of the process `pid` as it opens (the panel, the onboarding
    // window), rather than tile it first. Until sway reads its configuration again.
    bool floatOwnWindows(std::int64_t pid);
    // The on-screen windows of the latest listing, handed out once.
    std::optional<std::vector<core::OnScreenWindow>> takeOnScreenOfLatestListing();

    void restack(const std::vector<std::string>& bottomToTop) override;

    struct Run;

private:
    std::optional<Snapshot> read(const std::optional<core::BundleIdSet>& onlyBundleIDs);
    std::shared_ptr<Run> startRun(const std::vector<core::WindowMove>& moves);
    // Reads the tree once into the run; true when the run is finished.
    bool observe(Run& run);
    void poll(const std::shared_ptr<Run>& run);
    // Reads the window's frame until it rests (bounded), after it left fullscreen.
    void waitUntilRested(std::int64_t conId);

    SwayIpc& ipc_;
    core::MainQueue* queue_;
    std::map<std::string, std::int64_t> windows_; // ids of the latest listing → container ids
    std::optional<std::vector<core::OnScreenWindow>> onScreenOfListing_;
    // The tree the latest listing was read from, for the moves that follow it at once.
    struct ListingTree {
        SwayTree tree;
        std::chrono::steady_clock::time_point readAt;
    };
    std::optional<ListingTree> listingTree_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The windows on screen in a tree: those of the shown workspaces, with a pid.
std::vector<core::OnScreenWindow> onScreenOf(const SwayTree& tree);

} // namespace vantrel::sway
