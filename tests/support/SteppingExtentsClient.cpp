// A test client that behaves like a GTK window with client-side shadows: it maps maximised with
// no _GTK_FRAME_EXTENTS shadow, and when the window manager takes the maximised state away it
// grows its shadows in steps, a little later each (0 → 21 → 61, as GTK does), without resizing.
// A mover that computes its request from the extents it saw first places the window off.
//
//   vantrel_stepping_client CLASS X Y WIDTH HEIGHT [STEPS]
//
// STEPS sets other steps: "MS:EXTENT,MS:EXTENT,..." (milliseconds after the release), for a
// client that takes longer to settle.
//
// It prints "ready 0x<window>" once mapped and runs until it is killed.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// unique_ptr deleter that hands xcb replies to std::free, as xcb leaves them for the caller to
// release.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Interns `name` and waits for the answer; when no reply arrives the result is XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Replaces `property` with `values` as 32-bit items; the count given to xcb is the number of
// items, not bytes.
void setCardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<std::uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, static_cast<std::uint32_t>(values.size()),
                        values.data());
}

} // namespace

int main(int argc, char** argv)
{
    // argc 6 means CLASS X Y WIDTH HEIGHT; 7 adds STEPS. Any other count exits with 2.
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s CLASS X Y WIDTH HEIGHT [MS:EXTENT,...]\n", argv[0]);
        return 2;
    }
    const std::string wmClass = argv[1];
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);

    // A null display name makes xcb use DISPLAY; on failure the program exits 1 without ever
    // printing the ready line.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t netWmState = intern(c, "_NET_WM_STATE");
    const xcb_atom_t maxVert = intern(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t maxHorz = intern(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const xcb_atom_t gtkFrameExtents = intern(c, "_GTK_FRAME_EXTENTS");
    const xcb_atom_t netWmPid = intern(c, "_NET_WM_PID");
    const xcb_atom_t netWmWindowType = intern(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalType = intern(c, "_NET_WM_WINDOW_TYPE_NORMAL");

    const xcb_window_t w = xcb_generate_id(c);
    // The values follow the order of the CW bits: background pixel first, then the event mask.
    // PROPERTY_CHANGE makes the window manager's edits to _NET_WM_STATE arrive as PropertyNotify
    // events.
    const std::uint32_t values[] = {0x808080u, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    // WM_CLASS holds instance and class, each ending in a NUL; both are set to CLASS.
    const std::string classBytes = wmClass + '\0' + wmClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(classBytes.size()), classBytes.data());
    setCardinals(c, w, netWmPid, XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(getpid())});
    setCardinals(c, w, netWmWindowType, XCB_ATOM_ATOM, {normalType});
    // The window maps claiming both maximised states and with all four frame extents at 0.
    setCardinals(c, w, netWmState, XCB_ATOM_ATOM, {maxVert, maxHorz});
    setCardinals(c, w, gtkFrameExtents, XCB_ATOM_CARDINAL, {0, 0, 0, 0});
    xcb_map_window(c, w);
    xcb_flush(c);
    // The id is printed only after the flush, so it already names a mapped window when the test
    // reads it.
    std::printf("ready 0x%x\n", w);
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    struct Step {
        std::chrono::milliseconds after;
        std::uint32_t extent;
    };
    // Default schedule: extent 21 at 25 ms after the release, then 61 at 70 ms.
    std::vector<Step> steps{{std::chrono::milliseconds(25), 21}, {std::chrono::milliseconds(70), 61}};
    if (argc == 7) {
        steps.clear();
        // Parses "MS:EXTENT" pairs separated by commas: "10:5,200:40" gives 5 at 10 ms and 40 at
        // 200 ms. An entry without ':' ends the program with 2. Steps are applied in the order
        // they are listed.
        for (const char* p = argv[6]; *p;) {
            char* end = nullptr;
            const long after = std::strtol(p, &end, 10);
            if (*end != ':')
                return 2;
            const long extent = std::strtol(end + 1, &end, 10);
            steps.push_back({std::chrono::milliseconds(after), static_cast<std::uint32_t>(extent)});
            p = *end == ',' ? end + 1 : end;
        }
    }
    bool wasMaximized = false;
    // nextStep equal to steps.size() means nothing is scheduled; a release sets it to 0.
    std::size_t nextStep = steps.size(); // none scheduled
    Clock::time_point released;

    for (;;) {
        // With nothing pending, poll blocks until X sends something; with a step pending, it waits
        // until that step is due, rounded up to a whole millisecond so it cannot wake early, and
        // never less than 0 when the step is overdue.
        int timeout = -1;
        if (nextStep < steps.size()) {
            const auto due = released + steps[nextStep].after;
            timeout = static_cast<int>(
                std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count()));
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, timeout);
        // A broken connection, such as the server going away, ends the program with 0.
        if (xcb_connection_has_error(c))
            return 0;
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // Clearing 0x80 also lets events sent through SendEvent count as PropertyNotify.
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->atom != netWmState)
                continue;
            // Reads up to 64 atoms (the length is in 32-bit units) of the current _NET_WM_STATE.
            Reply<xcb_get_property_reply_t> state(
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, netWmState, XCB_ATOM_ATOM, 0, 64), nullptr));
            bool maximized = false;
            // Either maximised atom alone is enough for the window to count as maximised.
            if (state && state->format == 32) {
                const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
                const int n = xcb_get_property_value_length(state.get()) / 4;
                for (int i = 0; i < n; ++i)
                    maximized = maximized || atoms[i] == maxVert || atoms[i] == maxHorz;
            }
            // Only a change from maximised to not maximised starts the schedule; a later release
            // starts it again from the first step, timed from the new release.
            if (wasMaximized && !maximized) {
                released = Clock::now();
                nextStep = 0;
            }
            wasMaximized = maximized;
        }
        // Applies every step that is due, in order, setting the same extent on all four sides; the
        // window's own size never changes.
        while (nextStep < steps.size() && Clock::now() >= released + steps[nextStep].after) {
            const std::uint32_t e = steps[nextStep].extent;
            setCardinals(c, w, gtkFrameExtents, XCB_ATOM_CARDINAL, {e, e, e, e});
            xcb_flush(c);
            ++nextStep;
        }
    }
}
