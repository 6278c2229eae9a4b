#pragma once

#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"
#include "core/windows/WindowWatch.h"
#include "platform/common/CompositorChannel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

class FrameSettling;

// Lists and moves the normal windows of other applications on KDE Plasma's Wayland session,
// Wayland-native and Xwayland alike, through our piece inside the compositor (the KWin script on
// KDE Plasma, the GNOME Shell extension on GNOME), over a CompositorChannel.
//
// Listing: the compositor's normal windows that are not minimised, grouped into applications by
// pid, applications in the order of their first window in the compositor's list, windows in list order; the id
// is "pid:position" as on X11 (a window without a pid: its compositor id and position, which carries no
// pid). Application id: the window's desktop file name, else its resource class. Windows of this
// process are left out.
//
// Moving: the compositor's piece releases fullscreen, maximised and minimised windows, sends each
// window to the desktop and activity the move names (else brings windows of another desktop or
// activity to the current one), sets their frames, then gives them the state the move asks for;
// then the frames are read back until they have rested (FrameSettling). Restacking: the piece
// raises the windows in order, bottom first. A window counts as moved when its frame really
// changed, and as not placed when it does not stand at its target. `setFrames` waits on the bus; `setFramesAsync` returns at
// once and goes on from the channel's queue.
class ChannelWindowBackend : public core::WindowBackend {
public:
    // `asyncMoves`: `setFramesAsync` goes on from the channel's queue (the tray application);
    // without, it waits like `setFrames` (a command-line process that waits anyway).
    explicit ChannelWindowBackend(CompositorChannel& channel, bool asyncMoves = true);
    ~ChannelWindowBackend() override;

    core::PermissionState permission(bool prompt) override;
    using core::WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs) override;
    core::MoveReport setFrames(const std::vector<core::WindowMove>& moves) override;
    void setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done) override;
    void restack(const std::vector<std::string>& bottomToTop) override;
    void restackAsync(const std::vector<std::string>& bottomToTop, std::function<void()> done) override;

    struct Snapshot {
        std::vector<core::LiveWindow> windows;
        std::vector<core::OnScreenWindow> onScreen;
    };
    // Every window and the windows on the current desktop and activity now, from one listing;
    // nothing when the compositor's piece did not answer.
    std::optional<Snapshot> snapshot();
    // The windows on screen now: not minimised, on the current desktop and activity.
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows();
    // The on-screen windows of the latest listing, handed out once (a save or an apply pairs its
    // listing with them instead of asking again); nothing once taken or after a move.
    std::optional<std::vector<core::OnScreenWindow>> takeOnScreenOfLatestListing();

    // The KWin version the script reported (5 or 6); 0 before the first listing and elsewhere.
    int compositorVersion() const { return compositorVersion_; }

private:
    struct Listed {
        std::string kwinId;
        bool needsRelease = false;
    };

public:
    struct Run;

private:

    std::optional<Snapshot> read(const std::optional<core::BundleIdSet>& onlyBundleIDs);
    std::shared_ptr<Run> startRun(const std::vector<core::WindowMove>& moves);
    std::optional<CompositorChannel::Json> restackRequest(const std::vector<std::string>& bottomToTop);
    // Whether a move to this state takes the window to a desktop or activity not shown now.
    bool goesOutOfSight(const core::WindowState& state) const;
    void poll(const std::shared_ptr<Run>& run);
    // Begins the wait for the frames from the piece's answer to the move: the windows it found,
    // with where each stood just before.
    static void settle(Run& run, const CompositorChannel::Json& reply);
    static void observe(FrameSettling& settling, const CompositorChannel::Json& reply);

    CompositorChannel& channel_;
    bool asyncMoves_;
    std::map<std::string, Listed> windows_; // ids of the latest listing
    std::optional<std::vector<core::OnScreenWindow>> onScreenOfListing_;
    int compositorVersion_ = 0;
    // The desktop and activity shown at the latest listing, where the piece says.
    std::optional<std::uint32_t> currentDesktop_;
    std::optional<std::string> currentActivity_;
    CompositorChannel::Clock::time_point lastOpenAttempt_{};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Tells when the compositor's windows change, from its piece's reports.
class ChannelWindowWatch : public core::WindowWatch {
public:
    explicit ChannelWindowWatch(CompositorChannel& channel)
        : channel_(channel)
    {
    }
    ~ChannelWindowWatch() override { stop(); }

    void start(Changed changed) override { channel_.setChanged(std::move(changed)); }
    void stop() override { channel_.setChanged(nullptr); }

private:
    CompositorChannel& channel_;
};

} // namespace vantrel::platform
