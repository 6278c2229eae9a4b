/*
 * Owns one XCB connection: opens it, finds the chosen screen's root, interns every atom the
 * platform uses in one batch, and offers reply collection, error checks, client messages to the
 * root, per-window event watching and event dispatch to listeners. collectRaw counts replies and
 * round trips, counting a wait for a request already covered by an earlier wait as no new round
 * trip. waitForEvent and dispatchPendingEvents share the waiting_ queue: an event pulled out while
 * waiting is stored there and delivered first by the next dispatch. When opening fails or the
 * screen number is out of range, the root and atoms stay unset and isOpen reports false.
 */
#include "platform/x11/Connection.h"

#include "platform/x11/XlibTextConverter.h"

#include <xcb/xcbext.h>

#include <cstring>

#include <poll.h>

namespace vantrel::x11 {
namespace {

// Listed in the order of the Atom enumeration: entry i is interned into atoms_[i].
constexpr std::array<const char*, static_cast<std::size_t>(Atom::count)> atomNames = {
    "_NET_SUPPORTED",
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CURRENT_DESKTOP",
    "_NET_NUMBER_OF_DESKTOPS",
    "_NET_DESKTOP_VIEWPORT",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_DESKTOP",
    "_NET_FRAME_EXTENTS",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_RESTACK_WINDOW",
    "_GTK_FRAME_EXTENTS",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "WM_STATE",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "EDID",
};

} // namespace

Connection::Connection(const std::string& displayName)
    : texts_(std::make_unique<XlibTextConverter>(displayName))
{
    int screenNumber = 0;
    // An empty name passes null, which makes xcb use the DISPLAY environment variable; xcb also
    // sets screenNumber from the display string.
    conn_ = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(conn_))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    // A screen number beyond the screens the server offers leaves screenData_ null, so isOpen is
    // false.
    if (it.rem == 0)
        return;
    screenData_ = it.data;
    rootWindow_ = it.data->root;

    // All intern requests go out before any reply is awaited, so the whole table costs one round
    // trip.
    std::array<xcb_intern_atom_cookie_t, atomNames.size()> cookies{};
    for (std::size_t i = 0; i < atomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
    for (std::size_t i = 0; i < atomNames.size(); ++i) {
        const auto reply = collect<xcb_intern_atom_reply_t>(cookies[i]);
        // A failed intern leaves XCB_ATOM_NONE, which readers must not treat as a real atom.
        atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

std::string Connection::compoundTextToUtf8(std::string_view bytes) const
{
    return texts_->compoundTextToUtf8(bytes);
}

Connection::~Connection()
{
    waiting_.clear();
    xcb_disconnect(conn_);
}

bool Connection::isOpen() const
{
    return conn_ && screenData_ && !xcb_connection_has_error(conn_);
}

std::uint32_t Connection::clientIdMask() const
{
    // The complement of resource_id_mask: the bits of a resource id that name the client owning it
    // rather than the resource.
    return ~xcb_get_setup(conn_)->resource_id_mask;
}

int Connection::fd() const
{
    return xcb_get_file_descriptor(conn_);
}

void Connection::flush()
{
    xcb_flush(conn_);
}

// Returns the reply or null; the error, if any, goes into *error when one is given and is freed
// otherwise.
void* Connection::collectRaw(unsigned int sequence, Error* error)
{
    ++replyCount_;
    void* reply = nullptr;
    xcb_generic_error_t* e = nullptr;
    // A reply that has already arrived costs no round trip, so only a real wait is counted.
    if (!xcb_poll_for_reply(conn_, sequence, &reply, &e)) {
        // Waiting for a request that was already on its way when an earlier wait began is the
        // same round trip, only not finished yet; a request sent after it needs a new one.
        if (!inFlightThrough_ || static_cast<std::int32_t>(sequence - *inFlightThrough_) > 0) {
            ++roundTripCount_;
            inFlightThrough_ = xcb_no_operation(conn_).sequence; // marks everything sent so far
        }
        reply = xcb_wait_for_reply(conn_, sequence, &e);
    }
    if (error)
        error->reset(e);
    else
        std::free(e);
    return reply;
}

std::vector<Error> Connection::check(const std::vector<xcb_void_cookie_t>& cookies)
{
    std::vector<Error> errors;
    if (cookies.empty())
        return errors;
    // One request with a reply after all of them: once it is answered, every earlier request's
    // error (if any) has arrived, and the checks below do not wait.
    collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(conn_));
    for (const auto& cookie : cookies)
        errors.emplace_back(xcb_request_check(conn_, cookie));
    return errors;
}

void Connection::sendRootMessage(xcb_window_t window, Atom type, const std::array<std::uint32_t, 5>& data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    for (std::size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    // Sent to the root with both substructure masks and no propagation, the way window managers
    // receive EWMH requests; `window` is the client the request is about, and all five data words
    // are filled.
    xcb_send_event(conn_, 0, rootWindow_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void Connection::watchWindow(xcb_window_t window)
{
    // Watches are counted per window: only the first one sets the event mask, and further calls
    // just raise the count.
    if (!conn_ || windowWatchers_[window]++ > 0)
        return;
    constexpr std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
}

void Connection::unwatchWindow(xcb_window_t window)
{
    const auto watched = windowWatchers_.find(window);
    // Unwatching a window never watched does nothing; the mask is cleared only when the last watch
    // is dropped.
    if (watched == windowWatchers_.end() || --watched->second > 0)
        return;
    windowWatchers_.erase(watched);
    // A window that is gone answers with an error event, which listeners ignore.
    constexpr std::uint32_t none = 0;
    if (isOpen())
        xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &none);
}

Connection::ListenerId Connection::addListener(Listener listener)
{
    // Ids come from a counter that only increases, so removing a listener does not free its id for
    // another.
    const ListenerId id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Connection::removeListener(ListenerId id)
{
    listeners_.erase(id);
}

void Connection::dispatchPendingEvents()
{
    if (!conn_)
        return;
    // Events queued by waitForEvent come first, then whatever XCB has read, until neither has any.
    for (;;) {
        Reply<xcb_generic_event_t> event;
        if (!waiting_.empty()) {
            event = std::move(waiting_.front());
            waiting_.pop_front();
        } else {
            event.reset(xcb_poll_for_event(conn_));
        }
        if (!event)
            break;
        // A listener may add or remove listeners; deliver to the ones present now.
        const auto current = listeners_;
        for (const auto& [id, listener] : current) {
            if (listeners_.count(id))
                listener(*event);
        }
    }
}

// True when an event is ready; the event found is put in waiting_ so dispatchPendingEvents
// delivers it instead of it being lost.
bool Connection::waitForEvent(int timeoutMs)
{
    if (!isOpen())
        return false;
    if (!waiting_.empty())
        return true;
    // Requests must reach the server before blocking, or the events they cause would never arrive.
    flush();
    // XCB may already hold events read along with earlier replies; poll on the socket would not
    // report those.
    if (Reply<xcb_generic_event_t> event{xcb_poll_for_event(conn_)}) {
        waiting_.push_back(std::move(event));
        return true;
    }
    pollfd p{fd(), POLLIN, 0};
    // Timeout or poll failure: no event.
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    if (Reply<xcb_generic_event_t> event{xcb_poll_for_event(conn_)}) {
        waiting_.push_back(std::move(event));
        return true;
    }
    // The socket had data, but it was not an event (for example a reply), so no event is ready.
    return false;
}

} // namespace vantrel::x11
