/*
 * Runs a private X desktop for tests: Xvfb on a display number it chooses itself, Openbox with a
 * generated config of four desktops, and a control connection of the fixture that reads and sends
 * EWMH properties and messages. The constructor makes a temporary folder, then runs startServer,
 * connect and startWindowManager, each needing the one before. Test windows are created on
 * numbered client connections, the way a real client would create them; createWindows waits until
 * the window manager manages each one and its frame matches the request. Every check polls through
 * waitUntil against a deadline, and Impl's destructor undoes all of it.
 */
#include "tests/support/VirtualDesktop.h"

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment that Impl::environment copies for Xvfb, Openbox and launched programs.
extern char** environ;

namespace vantrel::testing {
namespace {

using namespace std::chrono_literals;

// Openbox settings: new windows get focus, focus does not follow the mouse, placement is Smart,
// there are four desktops with no switch popup, no margins, and the keyboard and mouse sections
// are empty.
constexpr const char* openboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>4</number><firstdesk>1</firstdesk><popupTime>0</popupTime></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

// Indexes into atomNames and Impl::atoms; atomCount sizes both arrays, so a new atom needs its
// name at the same position in atomNames.
enum Atom : std::size_t {
    netClientList,
    netSupportingWmCheck,
    netWmPid,
    netWmName,
    utf8String,
    compoundText,
    netWmWindowType,
    netWmWindowTypeNormal,
    netWmWindowTypeDialog,
    netWmWindowTypeUtility,
    netWmState,
    netWmStateHidden,
    netWmStateMaxVert,
    netWmStateMaxHorz,
    netWmStateFullscreen,
    netWmDesktop,
    netCurrentDesktop,
    netDesktopViewport,
    netFrameExtents,
    gtkApplicationId,
    kdeDesktopFile,
    atomCount,
};

// X atom names, in the same order as the Atom enum.
constexpr std::array<const char*, atomCount> atomNames = {
    "_NET_CLIENT_LIST",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_DESKTOP_VIEWPORT",
    "_NET_FRAME_EXTENTS",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
};

// unique_ptr deleter that hands xcb replies to std::free.
template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Latin-1 bytes of a UTF-8 text; characters beyond U+00FF become '?'.
std::string toLatin1(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // ASCII bytes pass through unchanged.
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += cp <= 0xFF ? static_cast<char>(cp) : '?';
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// The pointers point into `strings` and the list ends in a null entry, as exec expects; they stay
// valid only while `strings` is neither destroyed nor changed.
std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts a program; the child dies with this process. `keepFd` stays open in the child.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int stdoutFd, int stderrFd,
            int keepFd = -1)
{
    // argv and env are copies owned by this frame, so the pointers stay valid in the child up to
    // exec.
    auto args = cStrings(argv);
    auto envp = cStrings(env);
    // The parent's pid is taken before fork, so the child can tell whether its parent died before
    // the death signal was armed.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child is killed when its parent dies; the getppid check covers a parent that died
    // between fork and this call.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // stdin reads /dev/null; stdout and stderr go to the given descriptors, or to /dev/null when
    // those are negative.
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(stdoutFd >= 0 ? stdoutFd : devNull, 1);
    dup2(stderrFd >= 0 ? stderrFd : devNull, 2);
    // Descriptors 3 to 1023 are closed so the child holds none of the test's pipes or X
    // connections; only keepFd, Xvfb's -displayfd pipe, stays open.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd)
            close(fd);
    }
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

// Sends SIGTERM and waits up to 3 s, then SIGKILL and a blocking wait; pid is set to -1, so a
// second call, or a pid already marked -1, does nothing.
void terminate(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const bool ended = VirtualDesktop::waitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 3s);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Reaps the child if it has ended; once this returns true the pid must not be waited for again.
bool exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

struct VirtualDesktop::Impl {
    std::filesystem::path tempDir;
    pid_t xvfb = -1;
    pid_t openbox = -1;
    std::string display;
    // The fixture reads properties, grabs keys and sends root messages through this connection,
    // never creating test windows on it.
    xcb_connection_t* conn = nullptr; // the fixture's own control connection
    xcb_window_t root = 0;
    xcb_visualid_t visual = 0;
    std::array<xcb_atom_t, atomCount> atoms{};
    // Connections by WindowSpec::client number, opened on first use, so windows can share a client
    // or come from different ones.
    std::map<int, xcb_connection_t*> clients;
    std::vector<pid_t> launched;
    // The connection that created each test window; configuring, re-hinting and destroying a
    // window go through its owner, as the client itself would.
    std::map<WindowId, xcb_connection_t*> owners;
    // Openbox draws the same decorations around every normal window; learnt from the first one
    // so that new windows are created with the right client size.
    std::optional<std::array<std::uint32_t, 4>> extents;

    // Launched programs end first, then the connections close, then Openbox, and Xvfb last, since
    // everything else needs the server; the folder goes at the very end.
    ~Impl()
    {
        for (pid_t& pid : launched)
            terminate(pid);
        for (auto& [number, client] : clients)
            xcb_disconnect(client);
        if (conn)
            xcb_disconnect(conn);
        terminate(openbox);
        terminate(xvfb);
        if (!tempDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(tempDir, ignored);
        }
    }

    // The inherited environment with DISPLAY replaced by this desktop's, e.g. DISPLAY=:3.
    std::vector<std::string> environment() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.emplace_back(*e);
        }
        env.push_back("DISPLAY=" + display);
        return env;
    }

    // With -displayfd, Xvfb picks a free display number and writes it, followed by a newline, to
    // the pipe; the write end stays open only in Xvfb (keepFd) and is closed here, so a dead Xvfb
    // gives end of file. "3\n" gives display ":3". -noreset keeps the server running when its last
    // client leaves.
    void startServer(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("VirtualDesktop: pipe failed");
        xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24",
                      "+extension", "RANDR", "-nolisten", "tcp", "-noreset"},
                     environment(), -1, -1, fds[1]);
        close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char c = 0;
                if (read(fds[0], &c, 1) != 1)
                    break;
                if (c == '\n')
                    break;
                number += c;
            } else if (exited(xvfb)) {
                xvfb = -1;
                break;
            }
        }
        close(fds[0]);
        if (number.empty())
            throw std::runtime_error("VirtualDesktop: Xvfb did not start");
        display = ":" + number;
    }

    void connect()
    {
        // Uses screen 0's root and visual; every atom request is sent before any reply is read, so
        // interning takes one round trip.
        int screenNumber = 0;
        conn = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(conn))
            throw std::runtime_error("VirtualDesktop: cannot connect to " + display);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        root = screen->root;
        visual = screen->root_visual;
        std::array<xcb_intern_atom_cookie_t, atomCount> cookies{};
        for (std::size_t i = 0; i < atomCount; ++i)
            cookies[i] = xcb_intern_atom(conn, 0, std::strlen(atomNames[i]), atomNames[i]);
        for (std::size_t i = 0; i < atomCount; ++i) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn, cookies[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
    }

    void startWindowManager()
    {
        const auto rc = tempDir / "rc.xml";
        std::ofstream(rc) << openboxConfig;
        const int log = open((tempDir / "openbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Openbox finds its themes through the XDG data folders, which tests may point elsewhere.
        std::vector<std::string> env;
        for (auto& entry : environment()) {
            if (!entry.starts_with("XDG_DATA_DIRS=") && !entry.starts_with("XDG_DATA_HOME="))
                env.push_back(entry);
        }
        openbox = spawn({"openbox", "--config-file", rc.string()}, env, log, log);
        if (log >= 0)
            close(log);
        // Waits up to 15 s for Openbox to set both _NET_SUPPORTING_WM_CHECK and
        // _NET_CURRENT_DESKTOP on the root; if Openbox exits, the wait ends with openbox set to -1
        // and the error carries its log.
        const bool up = waitUntil(
            [&] {
                if (exited(openbox)) {
                    openbox = -1;
                    return true;
                }
                return !cardinals(root, atoms[netSupportingWmCheck], XCB_ATOM_WINDOW).empty()
                    && !cardinals(root, atoms[netCurrentDesktop], XCB_ATOM_CARDINAL).empty();
            },
            15s);
        if (!up || openbox < 0) {
            std::ifstream in(tempDir / "openbox.log");
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            throw std::runtime_error("VirtualDesktop: Openbox did not start: " + text);
        }
        // Openbox announces itself before its event loop runs, and a window mapped in between
        // can be left unmanaged. A probe window, mapped again until it is managed, tells when
        // the window manager has really started.
        WindowSpec probe{.wmClass = "VantrelProbe", .frame = {0, 0, 50, 50}};
        const WindowId w = mapWindow(probe);
        // Each round gives the probe 500 ms to become managed, then unmaps and maps it again;
        // there are up to 15 s in all.
        const bool managed = waitUntil(
            [&] {
                if (waitUntil([&] { return isManaged(w, probe); }, 500ms))
                    return true;
                xcb_connection_t* c = owners[w];
                xcb_unmap_window(c, w);
                xcb_map_window(c, w);
                xcb_flush(c);
                return false;
            },
            15s);
        // The probe is destroyed whether or not it was managed, before the failure is reported.
        xcb_destroy_window(owners[w], w);
        xcb_flush(owners[w]);
        owners.erase(w);
        if (!managed)
            throw std::runtime_error("VirtualDesktop: Openbox does not manage windows");
        // Waits until the probe has left _NET_CLIENT_LIST, so later listings do not show it.
        waitUntil([&] {
            const auto list = cardinals(root, atoms[netClientList], XCB_ATOM_WINDOW);
            return std::find(list.begin(), list.end(), w) == list.end();
        });
    }

    // Reads up to 4096 32-bit items; a missing property, or one not in format 32, gives an empty
    // vector. The value length is in bytes, hence the division by 4.
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, property, type, 0, 4096), nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_connection_t* client(int number)
    {
        auto it = clients.find(number);
        if (it != clients.end())
            return it->second;
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c))
            throw std::runtime_error("VirtualDesktop: client connection failed");
        clients[number] = c;
        return c;
    }

    // The client size is the frame minus the learnt decorations: with extents {1, 1, 20, 4}, a
    // 400×300 frame becomes a 398×276 client. Before any extents are learnt the whole frame is
    // used, and the size never falls below 1.
    WindowId mapWindow(const WindowSpec& wanted)
    {
        xcb_connection_t* c = client(wanted.client);
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t left = extents ? (*extents)[0] : 0, right = extents ? (*extents)[1] : 0;
        const std::uint32_t top = extents ? (*extents)[2] : 0, bottom = extents ? (*extents)[3] : 0;
        const auto width = static_cast<std::uint16_t>(std::max(1.0, wanted.frame.width - left - right));
        const auto height = static_cast<std::uint16_t>(std::max(1.0, wanted.frame.height - top - bottom));
        const auto x = static_cast<std::int16_t>(wanted.frame.x);
        const auto y = static_cast<std::int16_t>(wanted.frame.y);
        // The values follow the order of the CW bits: background pixel first, then the event mask.
        const std::uint32_t values[] = {0xFFFFFFu, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

        auto setText = [&](xcb_atom_t property, xcb_atom_t type, const std::string& text) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8,
                                static_cast<std::uint32_t>(text.size()), text.data());
        };
        auto setCardinals = [&](xcb_atom_t property, xcb_atom_t type, std::vector<std::uint32_t> data) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                                static_cast<std::uint32_t>(data.size()), data.data());
        };

        // The instance is the class in lower case: "Notes" gives instance "notes" and class
        // "Notes".
        if (!wanted.wmClass.empty()) {
            std::string instance = wanted.wmClass;
            std::transform(instance.begin(), instance.end(), instance.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            setText(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + wanted.wmClass + '\0');
        }
        if (wanted.pid)
            setCardinals(atoms[netWmPid], XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(*wanted.pid)});
        // netWmName writes UTF-8 to both _NET_WM_NAME and WM_NAME; the wmName kinds write WM_NAME
        // only, as Latin-1 STRING, as COMPOUND_TEXT holding Latin-1 bytes, or as COMPOUND_TEXT
        // holding the title's bytes unchanged; none writes no title.
        switch (wanted.titleKind) {
        case TitleKind::netWmName:
            setText(atoms[netWmName], atoms[utf8String], wanted.title);
            setText(XCB_ATOM_WM_NAME, atoms[utf8String], wanted.title);
            break;
        case TitleKind::wmNameLatin1:
            setText(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, toLatin1(wanted.title));
            break;
        case TitleKind::wmNameCompoundText:
            setText(XCB_ATOM_WM_NAME, atoms[compoundText], toLatin1(wanted.title));
            break;
        case TitleKind::wmNameCompoundTextBytes:
            setText(XCB_ATOM_WM_NAME, atoms[compoundText], wanted.title);
            break;
        case TitleKind::none:
            break;
        }
        switch (wanted.type) {
        case WindowType::normal:
            setCardinals(atoms[netWmWindowType], XCB_ATOM_ATOM, {atoms[netWmWindowTypeNormal]});
            break;
        case WindowType::dialog:
            setCardinals(atoms[netWmWindowType], XCB_ATOM_ATOM, {atoms[netWmWindowTypeDialog]});
            break;
        case WindowType::utility:
            setCardinals(atoms[netWmWindowType], XCB_ATOM_ATOM, {atoms[netWmWindowTypeUtility]});
            break;
        case WindowType::untyped:
            break;
        }
        if (wanted.transientFor)
            setCardinals(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, {*wanted.transientFor});
        if (wanted.maximized)
            setCardinals(atoms[netWmState], XCB_ATOM_ATOM, {atoms[netWmStateMaxVert], atoms[netWmStateMaxHorz]});
        if (wanted.desktop)
            setCardinals(atoms[netWmDesktop], XCB_ATOM_CARDINAL, {*wanted.desktop});
        if (!wanted.gtkApplicationId.empty())
            setText(atoms[gtkApplicationId], atoms[utf8String], wanted.gtkApplicationId);
        if (!wanted.kdeDesktopFile.empty())
            setText(atoms[kdeDesktopFile], atoms[utf8String], wanted.kdeDesktopFile);

        // Position and size are marked as set by the user, with NorthWest gravity; a fixedSize
        // window gets minimum equal to maximum, so the window manager keeps that client size.
        xcb_size_hints_t sizeHints{};
        xcb_icccm_size_hints_set_position(&sizeHints, 1, x, y);
        xcb_icccm_size_hints_set_size(&sizeHints, 1, width, height);
        xcb_icccm_size_hints_set_win_gravity(&sizeHints, XCB_GRAVITY_NORTH_WEST);
        if (wanted.fixedSize) {
            xcb_icccm_size_hints_set_min_size(&sizeHints, width, height);
            xcb_icccm_size_hints_set_max_size(&sizeHints, width, height);
        }
        xcb_icccm_set_wm_normal_hints(c, w, &sizeHints);
        xcb_icccm_wm_hints_t hints{};
        xcb_icccm_wm_hints_set_input(&hints, 1);
        // A hidden window asks to start iconic instead of normal.
        if (wanted.hidden)
            xcb_icccm_wm_hints_set_iconic(&hints);
        else
            xcb_icccm_wm_hints_set_normal(&hints);
        xcb_icccm_set_wm_hints(c, w, &hints);

        xcb_map_window(c, w);
        xcb_flush(c);
        owners[w] = c;
        return w;
    }

    // A window counts as managed once it is in _NET_CLIENT_LIST and has four frame extents; a
    // window that should be visible, that is not hidden and on the current desktop or on
    // 0xFFFFFFFF, must also be viewable.
    bool isManaged(WindowId w, const WindowSpec& wanted)
    {
        const auto list = cardinals(root, atoms[netClientList], XCB_ATOM_WINDOW);
        if (std::find(list.begin(), list.end(), w) == list.end())
            return false;
        if (cardinals(w, atoms[netFrameExtents], XCB_ATOM_CARDINAL).size() != 4)
            return false;
        const bool onCurrent = !wanted.desktop || *wanted.desktop == currentDesktop()
            || *wanted.desktop == 0xFFFFFFFFu;
        if (wanted.hidden || !onCurrent)
            return true;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, w), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Asks for `frame` as the client itself would: ConfigureWindow, NorthWest gravity, the
    // client's size being the frame minus the decorations.
    bool requestFrame(WindowId window, const core::Rect& frame)
    {
        const auto it = owners.find(window);
        if (it == owners.end())
            return false;
        // Extents are read from the window now; without four of them the whole frame becomes the
        // client size.
        const auto e = cardinals(window, atoms[netFrameExtents], XCB_ATOM_CARDINAL);
        const double left = e.size() == 4 ? e[0] : 0, right = e.size() == 4 ? e[1] : 0;
        const double top = e.size() == 4 ? e[2] : 0, bottom = e.size() == 4 ? e[3] : 0;
        // X and Y go through int32 first, so a negative position such as -10 keeps its bit pattern
        // as a uint32.
        const std::uint32_t values[] = {
            static_cast<std::uint32_t>(static_cast<std::int32_t>(frame.x)),
            static_cast<std::uint32_t>(static_cast<std::int32_t>(frame.y)),
            static_cast<std::uint32_t>(std::max(1.0, frame.width - left - right)),
            static_cast<std::uint32_t>(std::max(1.0, frame.height - top - bottom)),
        };
        xcb_configure_window(it->second, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(it->second);
        return true;
    }

    // Which of the conditions of isManaged hold, for error messages.
    std::string managementState(WindowId w) const
    {
        // Checks the same first two conditions as isManaged; map state is given as X's number, or
        // "gone" when the window cannot be queried.
        const auto list = cardinals(root, atoms[netClientList], XCB_ATOM_WINDOW);
        const bool listed = std::find(list.begin(), list.end(), w) != list.end();
        const bool decorated = cardinals(w, atoms[netFrameExtents], XCB_ATOM_CARDINAL).size() == 4;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, w), nullptr));
        return std::string("in client list: ") + (listed ? "yes" : "no") + ", decorated: " + (decorated ? "yes" : "no")
            + ", map state: " + (attributes ? std::to_string(attributes->map_state) : "gone");
    }

    std::uint32_t currentDesktop() const
    {
        const auto value = cardinals(root, atoms[netCurrentDesktop], XCB_ATOM_CARDINAL);
        // A root without _NET_CURRENT_DESKTOP reads as desktop 0.
        return value.empty() ? 0 : value.front();
    }
};

VirtualDesktop::VirtualDesktop()
    : VirtualDesktop(1920, 1080)
{
}

VirtualDesktop::VirtualDesktop(int width, int height)
    : d_(std::make_unique<Impl>())
{
    char pattern[] = "/tmp/vantrel-desktop-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("VirtualDesktop: cannot create a temporary folder");
    // tempDir is set before the server starts, so Impl's destructor removes the folder even when a
    // later step throws.
    d_->tempDir = pattern;
    d_->startServer(width, height);
    d_->connect();
    d_->startWindowManager();
}

VirtualDesktop::~VirtualDesktop() = default;

const std::string& VirtualDesktop::displayName() const
{
    return d_->display;
}

std::vector<std::string> VirtualDesktop::environment() const
{
    return d_->environment();
}

VirtualDesktop::WindowId VirtualDesktop::createWindow(const WindowSpec& wanted)
{
    return createWindows({wanted}).front();
}

// Maps every window first and only then waits (up to 10 s each) for each to be managed. It then
// learns the decorations, sends corrections for frames that differ, and finally waits up to 3 s
// for each frame.
std::vector<VirtualDesktop::WindowId> VirtualDesktop::createWindows(const std::vector<WindowSpec>& specs)
{
    std::vector<WindowId> windows;
    for (const auto& wanted : specs)
        windows.push_back(d_->mapWindow(wanted));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!waitUntil([&] { return d_->isManaged(windows[i], specs[i]); }, 10s))
            throw std::runtime_error("VirtualDesktop: the window manager did not manage window "
                                     + std::to_string(i) + " (\"" + specs[i].title + "\"): "
                                     + d_->managementState(windows[i]));
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& wanted = specs[i];
        // Extents are learnt once, from the first normal, non-maximised window; isManaged has
        // already checked that it has four of them.
        if (!d_->extents && wanted.type == WindowType::normal && !wanted.maximized) {
            const auto e = d_->cardinals(windows[i], d_->atoms[netFrameExtents], XCB_ATOM_CARDINAL);
            d_->extents = std::array<std::uint32_t, 4>{e[0], e[1], e[2], e[3]};
        }
        if (!wanted.maximized && frameOf(windows[i]) != wanted.frame) {
            // The min and max size hints were computed from the frame before the decorations were
            // known, so they would hold the window at the wrong client size. E.g. frame 400×300
            // with extents {1, 1, 20, 4} gives new hints of 398×276.
            if (wanted.fixedSize) {
                // Mapped before the decorations were known: fix the size the frame now asks for.
                const auto e = d_->cardinals(windows[i], d_->atoms[netFrameExtents], XCB_ATOM_CARDINAL);
                const auto width = static_cast<std::int32_t>(wanted.frame.width - (e.size() == 4 ? e[0] + e[1] : 0));
                const auto height = static_cast<std::int32_t>(wanted.frame.height - (e.size() == 4 ? e[2] + e[3] : 0));
                xcb_size_hints_t sizeHints{};
                xcb_icccm_size_hints_set_win_gravity(&sizeHints, XCB_GRAVITY_NORTH_WEST);
                xcb_icccm_size_hints_set_min_size(&sizeHints, width, height);
                xcb_icccm_size_hints_set_max_size(&sizeHints, width, height);
                xcb_connection_t* c = d_->owners.at(windows[i]);
                xcb_icccm_set_wm_normal_hints(c, windows[i], &sizeHints);
                xcb_flush(c);
            }
            d_->requestFrame(windows[i], wanted.frame);
        }
    }
    // All corrections are on their way; now wait for each.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& wanted = specs[i];
        // Maximised windows are not checked, since the window manager sets their frame.
        if (!wanted.maximized && !waitUntil([&] { return frameOf(windows[i]) == wanted.frame; }, 3s))
            throw std::runtime_error("VirtualDesktop: a new window did not reach its frame");
    }
    return windows;
}

// A window this fixture did not create is ignored; otherwise it waits until the window has left
// the client list.
void VirtualDesktop::destroyWindow(WindowId window)
{
    auto it = d_->owners.find(window);
    if (it == d_->owners.end())
        return;
    xcb_destroy_window(it->second, window);
    xcb_flush(it->second);
    d_->owners.erase(it);
    waitUntil([&] {
        const auto list = clientList();
        return std::find(list.begin(), list.end(), window) == list.end();
    });
}

// Climbs at most 16 parents to the window just below the root, which is Openbox's frame, and
// returns its geometry with the border added on both sides: 400×300 with border 1 gives 402×302.
std::optional<core::Rect> VirtualDesktop::frameOf(WindowId window) const
{
    xcb_window_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(d_->conn, xcb_query_tree(d_->conn, current), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == d_->root || tree->parent == XCB_NONE)
            break;
        current = tree->parent;
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(d_->conn, xcb_get_geometry(d_->conn, current), nullptr));
    if (!geometry)
        return std::nullopt;
    const double border = geometry->border_width;
    return core::Rect{static_cast<double>(geometry->x), static_cast<double>(geometry->y),
                      geometry->width + 2 * border, geometry->height + 2 * border};
}

// False when the window has no owner here, or when its frame has not matched within 3 s.
bool VirtualDesktop::moveTo(WindowId window, const core::Rect& frame)
{
    if (!d_->requestFrame(window, frame))
        return false;
    return waitUntil([&] { return frameOf(window) == frame; }, 3s);
}

bool VirtualDesktop::isMaximized(WindowId window) const
{
    const auto state = d_->cardinals(window, d_->atoms[netWmState], XCB_ATOM_ATOM);
    auto has = [&](xcb_atom_t a) { return std::find(state.begin(), state.end(), a) != state.end(); };
    // Both maximised atoms are needed; one alone does not count.
    return has(d_->atoms[netWmStateMaxVert]) && has(d_->atoms[netWmStateMaxHorz]);
}

bool VirtualDesktop::isFullscreen(WindowId window) const
{
    const auto state = d_->cardinals(window, d_->atoms[netWmState], XCB_ATOM_ATOM);
    return std::find(state.begin(), state.end(), d_->atoms[netWmStateFullscreen]) != state.end();
}

bool VirtualDesktop::isViewable(WindowId window) const
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(d_->conn, xcb_get_window_attributes(d_->conn, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Finds the first keycode whose mapping lists `keysym`, then tries a passive grab of it on the
// root; any error counts as the key being grabbed by another client, and a grab that succeeds is
// released at once.
bool VirtualDesktop::keyIsGrabbed(std::uint32_t keysym, std::uint16_t modifiers) const
{
    const xcb_setup_t* setup = xcb_get_setup(d_->conn);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        d_->conn, xcb_get_keyboard_mapping(d_->conn, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (!mapping)
        throw std::runtime_error("no keyboard mapping");
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    xcb_keycode_t keycode = 0;
    for (int i = 0; i < length && keycode == 0; ++i) {
        // The keycode is the row of the keysym table: with 7 keysyms per keycode, index 30 is
        // min_keycode + 4.
        if (syms[i] == keysym)
            keycode = static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    if (keycode == 0)
        throw std::runtime_error("no key types keysym " + std::to_string(keysym));
    // X refuses a second passive grab of the same key and modifiers with BadAccess.
    Reply<xcb_generic_error_t> error(xcb_request_check(
        d_->conn, xcb_grab_key_checked(d_->conn, 1, d_->root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC)));
    if (error)
        return true;
    xcb_ungrab_key(d_->conn, keycode, d_->root, modifiers);
    xcb_flush(d_->conn);
    return false;
}

namespace {

// The message goes to the root with the substructure masks, where the window manager listens; data
// holds five 32-bit fields.
void sendRootMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                     const std::array<std::uint32_t, 5>& data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

void VirtualDesktop::sendToDesktop(WindowId window, std::uint32_t desktop)
{
    sendRootMessage(d_->conn, d_->root, window, d_->atoms[netWmDesktop], {desktop, 2, 0, 0, 0});
    // The window should end up viewable only when the target is the current desktop or 0xFFFFFFFF.
    const bool shown = desktop == currentDesktop() || desktop == 0xFFFFFFFFu;
    if (!waitUntil([&] { return desktopOf(window) == desktop && isViewable(window) == shown; }))
        throw std::runtime_error("VirtualDesktop: the window did not go to the other desktop");
}

void VirtualDesktop::makeFullscreen(WindowId window)
{
    // The first field 1 asks to add the state; the wait needs both the fullscreen flag and a frame
    // that covers the screen.
    sendRootMessage(d_->conn, d_->root, window, d_->atoms[netWmState], {1, d_->atoms[netWmStateFullscreen], 0, 2, 0});
    const core::Rect screen{0, 0, 1920, 1080}; // the whole Xvfb screen: one monitor unless a test adds more
    if (!waitUntil([&] { return isFullscreen(window) && frameOf(window) == screen; }))
        throw std::runtime_error("VirtualDesktop: the window did not become fullscreen");
}

// The property is written by the owning client itself, not through a message to the window
// manager; it only waits until the value reads back.
void VirtualDesktop::writeDesktopProperty(WindowId window, std::uint32_t desktop)
{
    const auto it = d_->owners.find(window);
    if (it == d_->owners.end())
        return;
    xcb_change_property(it->second, XCB_PROP_MODE_REPLACE, window, d_->atoms[netWmDesktop], XCB_ATOM_CARDINAL, 32, 1,
                        &desktop);
    xcb_flush(it->second);
    if (!waitUntil([&] { return desktopOf(window) == desktop; }))
        throw std::runtime_error("VirtualDesktop: the desktop property was not written");
}

// Returns the previous viewports so a test can put them back.
std::vector<std::uint32_t> VirtualDesktop::writeDesktopViewports(const std::vector<std::uint32_t>& viewports)
{
    const xcb_atom_t atom = d_->atoms[netDesktopViewport];
    const auto before = d_->cardinals(d_->root, atom, XCB_ATOM_CARDINAL);
    xcb_change_property(d_->conn, XCB_PROP_MODE_REPLACE, d_->root, atom, XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(viewports.size()), viewports.data());
    xcb_flush(d_->conn);
    if (!waitUntil([&] { return d_->cardinals(d_->root, atom, XCB_ATOM_CARDINAL) == viewports; }))
        throw std::runtime_error("VirtualDesktop: the viewports were not written");
    return before;
}

bool VirtualDesktop::isHidden(WindowId window) const
{
    const auto state = d_->cardinals(window, d_->atoms[netWmState], XCB_ATOM_ATOM);
    return std::find(state.begin(), state.end(), d_->atoms[netWmStateHidden]) != state.end();
}

std::optional<std::uint32_t> VirtualDesktop::desktopOf(WindowId window) const
{
    const auto value = d_->cardinals(window, d_->atoms[netWmDesktop], XCB_ATOM_CARDINAL);
    if (value.empty())
        return std::nullopt;
    return value.front();
}

std::uint32_t VirtualDesktop::currentDesktop() const
{
    return d_->currentDesktop();
}

void VirtualDesktop::setCurrentDesktop(std::uint32_t desktop)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = d_->root;
    event.type = d_->atoms[netCurrentDesktop];
    event.data.data32[0] = desktop;
    // The request carries CurrentTime as its timestamp.
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(d_->conn, 0, d_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(d_->conn);
    // Done when the property says so and Openbox has shown and hidden the windows to match.
    const auto switched = [&] {
        if (currentDesktop() != desktop)
            return false;
        for (const WindowId w : clientList()) {
            const auto on = desktopOf(w);
            // A window without a desktop property counts as on every desktop, a hidden one as
            // never shown; a window whose attributes can no longer be read is skipped.
            const bool shown = (!on || *on == desktop || *on == 0xFFFFFFFFu) && !isHidden(w);
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                d_->conn, xcb_get_window_attributes(d_->conn, w), nullptr));
            if (attributes && (attributes->map_state == XCB_MAP_STATE_VIEWABLE) != shown)
                return false;
        }
        return true;
    };
    if (!waitUntil(switched))
        throw std::runtime_error("VirtualDesktop: the desktop did not change");
}

std::vector<VirtualDesktop::WindowId> VirtualDesktop::clientList() const
{
    return d_->cardinals(d_->root, d_->atoms[netClientList], XCB_ATOM_WINDOW);
}

int VirtualDesktop::launch(const std::vector<std::string>& argv)
{
    // The pid is recorded so Impl's destructor terminates the program with the desktop.
    const pid_t pid = spawn(argv, environment(), -1, -1);
    d_->launched.push_back(pid);
    return pid;
}

void VirtualDesktop::stopWindowManager()
{
    terminate(d_->openbox);
    // Done once the server has dropped its connection and with it the check window.
    waitUntil([&] {
        const auto check = d_->cardinals(d_->root, d_->atoms[netSupportingWmCheck], XCB_ATOM_WINDOW);
        // The check window is gone once its own _NET_SUPPORTING_WM_CHECK reads empty, even while
        // the root still names it.
        return check.empty() || d_->cardinals(check.front(), d_->atoms[netSupportingWmCheck], XCB_ATOM_WINDOW).empty();
    });
}

int VirtualDesktop::runXrandr(const std::vector<std::string>& args, std::string* output) const
{
    std::vector<std::string> argv{"xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, output);
}

// The pipe is close-on-exec, but dup2 gives the child a stdout without that flag; the parent
// closes its write end so the read loop sees end of file when the child ends. stderr goes to
// /dev/null. The result is the exit status, or -1 when the pipe failed or the child did not exit
// normally.
int VirtualDesktop::run(const std::vector<std::string>& argv, std::string* output) const
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawn(argv, environment(), fds[1], -1, -1);
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The condition is checked before the deadline, so even a zero timeout checks it once; between
// checks it sleeps 5 ms.
bool VirtualDesktop::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace vantrel::testing
