/*
 * Tells a receiver when the other clients' windows may have changed. start selects property
 * changes on the root, adds a connection listener and then reads _NET_CLIENT_LIST, watching each
 * listed window. A change of that list re-reads it on the main queue, watching new windows and
 * dropping vanished ones. Name, place and state properties, maps and configures of a watched
 * window call the receiver directly. The alive_ token guards posted reads, and stop undoes only
 * what start added.
 */
#include "platform/x11/X11WindowWatch.h"

#include "platform/x11/ClientWindows.h"

#include <algorithm>
#include <vector>

namespace vantrel::x11 {

X11WindowWatch::X11WindowWatch(Connection& connection, core::MainQueue& queue)
    : connection_(connection)
    , queue_(queue)
{
}

X11WindowWatch::~X11WindowWatch()
{
    stop();
}

void X11WindowWatch::start(Changed receiver)
{
    // The receiver is replaced even when the watch is already running, so a second start only
    // swaps the receiver.
    changed_ = std::move(receiver);
    if (listener_ || !connection_.isOpen())
        return;
    // Posted reads hold a weak pointer to this token; stop resets it, so a read queued before stop
    // never runs.
    alive_ = std::make_shared<bool>(true);
    xcb_connection_t* c = connection_.raw();
    // Keeps whatever else this client selected on the root and adds property changes.
    const auto attributes = connection_.collect<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(c, connection_.root()));
    const std::uint32_t before = attributes ? attributes->your_event_mask : 0;
    // rootSelected_ is set only when this call added the bit, so stop clears property changes on
    // the root only if they were not selected before.
    if ((before & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
        const std::uint32_t mask = before | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
        rootSelected_ = true;
    }
    listener_ = connection_.addListener([this](const xcb_generic_event_t& event) { handle(event); });
    // Watched before it is read: a change after the reading is always reported.
    followClientList();
}

void X11WindowWatch::stop()
{
    // Cleared first, so a report during the teardown below reaches no receiver.
    changed_ = nullptr;
    if (!listener_)
        return;
    connection_.removeListener(*listener_);
    listener_.reset();
    alive_.reset();
    // Reset so a later start can queue a read again; the read already queued sees an expired token
    // and does nothing.
    listQueued_ = false;
    for (const xcb_window_t window : watched_)
        connection_.unwatchWindow(window);
    watched_.clear();
    if (rootSelected_ && connection_.isOpen()) {
        xcb_connection_t* c = connection_.raw();
        const auto attributes = connection_.collect<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(c, connection_.root()));
        if (attributes) {
            // The mask is read afresh, so selections made on the root since start are kept.
            const std::uint32_t mask = attributes->your_event_mask & ~std::uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
            xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
        }
    }
    rootSelected_ = false;
    if (connection_.isOpen())
        connection_.flush();
}

void X11WindowWatch::followClientList()
{
    const std::vector<std::uint32_t> list =
        readCardinals(connection_, connection_.root(), connection_.atom(Atom::netClientList));
    // The set drops duplicate entries in the property.
    const std::set<xcb_window_t> now(list.begin(), list.end());
    for (const xcb_window_t window : now) {
        if (watched_.insert(window).second)
            connection_.watchWindow(window);
    }
    // Example: with {A, B} watched and a list of {B, C}, C was watched above; this pass unwatches
    // A and leaves {B, C}.
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (now.count(*it) == 0) {
            connection_.unwatchWindow(*it);
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
    connection_.flush();
    // The receiver hears of every reading, even one that found the same windows.
    report();
}

bool X11WindowWatch::namesOrPlaces(xcb_atom_t atom) const
{
    static constexpr Atom relevant[] = {
        Atom::netWmName, Atom::gtkApplicationId, Atom::kdeNetWmDesktopFile, Atom::netWmPid,
        Atom::netWmWindowType, Atom::netWmState, Atom::netWmDesktop, Atom::wmState,
        Atom::netFrameExtents, Atom::gtkFrameExtents,
    };
    if (atom == XCB_ATOM_WM_NAME || atom == XCB_ATOM_WM_CLASS)
        return true;
    return std::any_of(std::begin(relevant), std::end(relevant),
                       [&](Atom which) { return connection_.atom(which) == atom; });
}

void X11WindowWatch::handle(const xcb_generic_event_t& event)
{
    // The mask strips the bit that marks events sent with SendEvent, so those are handled like the
    // server's own.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == connection_.root()) {
            // Only client-list changes on the root matter, and while a read is queued further
            // changes are already covered by it.
            if (notify.atom != connection_.atom(Atom::netClientList) || listQueued_)
                return;
            // Read on the next turn of the queue, not inside the dispatch of events.
            listQueued_ = true;
            const std::weak_ptr<bool> weak = alive_;
            queue_.post([this, weak] {
                if (weak.expired())
                    return;
                listQueued_ = false;
                followClientList();
            });
        } else if (watched_.count(notify.window) != 0 && namesOrPlaces(notify.atom)) {
            report();
        }
        return;
    }
    case XCB_MAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        if (watched_.count(notify.window) != 0)
            report();
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (watched_.count(notify.window) != 0)
            report();
        return;
    }
    default:
        return;
    }
}

void X11WindowWatch::report()
{
    if (changed_)
        changed_();
}

} // namespace vantrel::x11
