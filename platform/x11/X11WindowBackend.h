#pragma once

#include "core/common/MainQueue.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/Connection.h"
#include "platform/x11/MoveBatch.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::x11 {

// Lists and moves the normal windows of other applications through the EWMH window manager.
//
// Listing: the windows of _NET_CLIENT_LIST grouped into applications by _NET_WM_PID (a client
// without one by its X client id), applications in the order of their first window, windows in
// list order. The id is "pid:position", position counted over all of the application's windows
// in the list, skipped ones included; without a pid "0x<client id>:position", which carries no
// pid. Windows of this process are left out. The application's name comes from its desktop
// entry (else WM_CLASS), in an unfiltered listing only: a filtered one serves an apply.
//
// The stacking place of a window is its index in _NET_CLIENT_LIST_STACKING; its state comes from
// _NET_WM_STATE and _NET_WM_DESKTOP.
//
// Moving: one MoveBatch per call (_NET_MOVERESIZE_WINDOW with NorthWest gravity, after releasing
// maximised and fullscreen windows and bringing windows of other desktops to the current one),
// finished when every window has settled, so that a listing right after sees the new frames. A
// connection that is broken, or breaks before the windows have settled, is reported as lost.
// `setFrames` waits for that on the connection; `setFramesAsync` returns at once and reports
// from the event loop (it needs the main queue given at construction).
class X11WindowBackend : public core::WindowBackend {
public:
    explicit X11WindowBackend(Connection& connection, core::MainQueue* queue = nullptr);
    ~X11WindowBackend() override;

    core::PermissionState permission(bool prompt) override;
    using core::WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs) override;
    core::MoveReport setFrames(const std::vector<core::WindowMove>& moves) override;
    void setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done) override;
    // _NET_RESTACK_WINDOW as a pager asks (the top window raised, each other one directly below
    // the one after it), or where the manager does not offer it, raising the windows in order;
    // the focus stays with the window that has it.
    void restack(const std::vector<std::string>& bottomToTop) override;
    void restackAsync(const std::vector<std::string>& bottomToTop, std::function<void()> done) override;

    // Every window and the windows on screen now, from one reading of the window list.
    struct Snapshot {
        std::vector<core::LiveWindow> windows;
        std::vector<core::OnScreenWindow> onScreen;
    };
    Snapshot snapshot();

    // The windows on screen as the latest listing read them (CurrentDesktop's list, from the
    // same reading), handed out once: a save or an apply pairs its listing with this instead of
    // reading every window again. Nothing once taken, after a move, or when the listing found no
    // client list.
    std::optional<std::vector<core::OnScreenWindow>> takeOnScreenOfLatestListing();

private:
    struct AsyncRun;
    struct RestackRun;
    // Where the listed windows stood when the latest listing read them, for the moves that follow
    // it at once.
    struct ListingPlacements {
        MoveBatch::Clock::time_point readAt;
        RootState desktops;
        std::map<xcb_window_t, Placement> windows;
    };

    std::vector<core::LiveWindow> listing(const std::vector<ClientWindow>& clients,
                                          const std::vector<xcb_window_t>& stacking,
                                          const std::optional<core::BundleIdSet>& onlyBundleIDs);
    void advanceRun(const std::shared_ptr<AsyncRun>& run);
    xcb_window_t activeWindow();
    // Sends the restacking requests; nothing when there is nothing to restack.
    std::shared_ptr<RestackRun> startRestack(const std::vector<std::string>& bottomToTop);
    // Takes the run's next step; true once it is done or has had its time.
    bool advanceRestack(RestackRun& run);
    void pollRestack(const std::shared_ptr<RestackRun>& run);
    core::MoveReport lostBefore(const std::vector<core::WindowMove>& moves) const;
    // The latest listing's placements when it was read a moment ago; handed out once.
    std::optional<ListingPlacements> takeFreshPlacements();
    static std::optional<RootState> desktopsOf(const std::optional<ListingPlacements>& listing);
    std::vector<MoveBatch::Request> requestsFor(const std::vector<core::WindowMove>& moves,
                                                const std::optional<ListingPlacements>& listing) const;

    Connection& connection_;
    core::MainQueue* queue_;
    std::map<std::string, xcb_window_t> windows_; // ids of the latest listing
    std::optional<ListingPlacements> placementsOfListing_;
    std::optional<std::vector<core::OnScreenWindow>> onScreenOfListing_;
    std::vector<std::shared_ptr<AsyncRun>> runs_;
    std::vector<std::shared_ptr<RestackRun>> restackRuns_;
};

} // namespace vantrel::x11
