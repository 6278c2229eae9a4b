#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::x11 {

class XlibTextConverter;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// An xcb reply or error, freed when it goes out of scope.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = std::unique_ptr<xcb_generic_error_t, FreeDeleter>;

// Every atom the layer uses; interned together when the connection opens.
enum class Atom : std::size_t {
    netSupported,
    netActiveWindow,
    netClientList,
    netClientListStacking,
    netCurrentDesktop,
    netNumberOfDesktops,
    netDesktopViewport,
    netSupportingWmCheck,
    netWmPid,
    netWmName,
    netWmWindowType,
    netWmWindowTypeNormal,
    netWmWindowTypeDesktop,
    netWmWindowTypeDock,
    netWmWindowTypeToolbar,
    netWmWindowTypeMenu,
    netWmWindowTypeUtility,
    netWmWindowTypeSplash,
    netWmWindowTypeDialog,
    netWmWindowTypeDropdownMenu,
    netWmWindowTypePopupMenu,
    netWmWindowTypeTooltip,
    netWmWindowTypeNotification,
    netWmWindowTypeCombo,
    netWmWindowTypeDnd,
    netWmState,
    netWmStateHidden,
    netWmStateMaximizedVert,
    netWmStateMaximizedHorz,
    netWmStateFullscreen,
    netWmDesktop,
    netFrameExtents,
    netMoveresizeWindow,
    netRestackWindow,
    gtkFrameExtents,
    gtkApplicationId,
    kdeNetWmDesktopFile,
    wmState,
    utf8String,
    compoundText,
    edid,
    count,
};

// One connection to the X server. Owns the xcb connection, the interned atoms and the event
// listeners; counts the waits for the server so that benchmarks can show how many round trips
// an operation costs. Everything runs on the thread that owns it.
class Connection {
public:
    using Listener = std::function<void(const xcb_generic_event_t&)>;
    using ListenerId = std::uint64_t;

    // Connects to `displayName`, or to $DISPLAY when it is empty. Check `isOpen()`.
    explicit Connection(const std::string& displayName = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False when the display could not be reached or the connection has broken since.
    bool isOpen() const;

    xcb_connection_t* raw() const { return conn_; }
    xcb_window_t root() const { return rootWindow_; }
    const xcb_screen_t* screen() const { return screenData_; }
    xcb_atom_t atom(Atom which) const { return atoms_[static_cast<std::size_t>(which)]; }
    // The bits of a resource id that tell which client created it.
    std::uint32_t clientIdMask() const;

    int fd() const;
    void flush();

    // Collects the reply of a request sent earlier. Every collection counts as a reply. One that
    // has to wait for a request sent after the previous wait began counts as a round trip, so a
    // batch (send everything, then collect) costs one however many replies it brings. `error`,
    // when given, receives the server's error (the reply is then empty).
    template <typename R>
    Reply<R> collect(unsigned int sequence, Error* error = nullptr)
    {
        return Reply<R>(static_cast<R*>(collectRaw(sequence, error)));
    }
    template <typename R, typename Cookie>
    Reply<R> collect(Cookie cookie, Error* error = nullptr)
    {
        return collect<R>(cookie.sequence, error);
    }

    // The outcome of checked requests without replies, with one round trip for all of them.
    std::vector<Error> check(const std::vector<xcb_void_cookie_t>& cookies);

    // Sends an EWMH client message to the root window on behalf of `window`.
    void sendRootMessage(xcb_window_t window, Atom type, const std::array<std::uint32_t, 5>& data);

    // COMPOUND_TEXT bytes as UTF-8, converted by Xlib (on a display of its own, opened on first use).
    std::string compoundTextToUtf8(std::string_view bytes) const;

    std::uint64_t roundTrips() const { return roundTripCount_; }
    std::uint64_t replies() const { return replyCount_; }

    // Structure and property changes of another client's window (StructureNotify and
    // PropertyChange), asked for by several parts at once (a batch of moves, the window watch):
    // selected with the first `watchWindow` and cleared with the last matching `unwatchWindow`, so
    // that one part ending does not blind another. Sent, not flushed.
    void watchWindow(xcb_window_t window);
    void unwatchWindow(xcb_window_t window);

    // Listeners receive every event read from the server, in order.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    // Hands every event already read or readable now to the listeners. The owner calls it when
    // `fd()` becomes readable.
    void dispatchPendingEvents();
    // Waits until an event is there or `timeoutMs` passes; true when one is there.
    bool waitForEvent(int timeoutMs);

private:
    void* collectRaw(unsigned int sequence, Error* error);

    xcb_connection_t* conn_ = nullptr;
    const xcb_screen_t* screenData_ = nullptr;
    xcb_window_t rootWindow_ = 0;
    std::array<xcb_atom_t, static_cast<std::size_t>(Atom::count)> atoms_{};
    std::uint64_t roundTripCount_ = 0;
    std::uint64_t replyCount_ = 0;
    std::optional<unsigned int> inFlightThrough_; // requests up to this sequence were sent at the last wait
    std::map<ListenerId, Listener> listeners_;
    std::map<xcb_window_t, int> windowWatchers_;
    ListenerId nextListener_ = 1;
    std::deque<Reply<xcb_generic_event_t>> waiting_; // events read by waitForEvent, not yet dispatched
    std::unique_ptr<XlibTextConverter> texts_;
};

} // namespace vantrel::x11
