#pragma once

#include "core/common/MainQueue.h"
#include "core/windows/WindowWatch.h"
#include "platform/x11/Connection.h"

#include <memory>
#include <optional>
#include <set>

namespace vantrel::x11 {

// Reports what a wait for new windows cares about from the X events of the connection, which the
// owner's event loop dispatches: changes of the client list (_NET_CLIENT_LIST on the root) and,
// for every window of that list, its mapping, its geometry (ConfigureNotify) and the properties
// that name or place it (title, class, application id, state, desktop, decorations). Windows new
// to the list are watched as they come. Costs nothing while stopped.
class X11WindowWatch final : public core::WindowWatch {
public:
    X11WindowWatch(Connection& connection, core::MainQueue& queue);
    ~X11WindowWatch() override;
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    void start(Changed changed) override;
    void stop() override;

private:
    void handle(const xcb_generic_event_t& event);
    // Watches the windows of the client list now and lets go of those that left it.
    void followClientList();
    bool namesOrPlaces(xcb_atom_t atom) const;
    void report();

    Connection& connection_;
    core::MainQueue& queue_;
    Changed changed_;
    std::optional<Connection::ListenerId> listener_;
    std::set<xcb_window_t> watched_;
    bool rootSelected_ = false; // this watch added property changes to the root's event mask
    bool listQueued_ = false;
    // Work on the queue holds this weakly, so that it finds the watch stopped or gone.
    std::shared_ptr<bool> alive_;
};

} // namespace vantrel::x11
