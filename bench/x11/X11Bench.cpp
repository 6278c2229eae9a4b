// vantrelctl against wmctrl under Xvfb + Openbox with 100 client windows, side by side in one run:
//   1. listing: `vantrelctl windows --json` against `wmctrl -lGpx`;
//   2. putting 100 displaced windows back: `vantrelctl apply` against a shell loop of
//      `wmctrl -i -r ID -e 0,x,y,w,h`, every window verified in place afterwards;
//   3. the tray application's path: a shortcut pressed until every window of a 20-window layout is
//      in place, against the window manager's own time for the same moves;
//   4. X round trips of one listing, counted by the connection.
// Prints the figures and whether the goals hold (listing at most half of wmctrl's time, apply at
// least ten times faster); exits 1 when a window was not put back or a goal was missed.
#include "bench/support/BenchFigures.h"
#include "cli/CommandLine.h"
#include "cli/LocalHost.h"
#include "platform/x11/Backends.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "core/engine/WorkspaceController.h"
#include "core/shortcuts/HotKeyManager.h"
#include "core/store/WorkspaceStore.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11KeyGrabs.h"
#include "platform/x11/X11WindowBackend.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <nlohmann/json.hpp>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <variant>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantrel::core::Rect;
using vantrel::testing::ProcessResult;
using vantrel::testing::VirtualDesktop;
using Clock = std::chrono::steady_clock;

constexpr int windowCount = 100;
constexpr int applications = 20; // 5 windows each
constexpr int listingRuns = 30;
constexpr int applyRuns = 9; // the window manager's own time varies by a third from run to run

using vantrel::bench::median;
using vantrel::bench::millisecondsSince;

double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

struct Bench {
    VirtualDesktop desktop;
    fs::path home;
    std::vector<std::string> environment;
    std::vector<VirtualDesktop::WindowId> windows;
    std::vector<Rect> frames;     // where each window belongs
    std::vector<Rect> displaced;  // where the benchmark puts it before an apply
    std::vector<Rect> clientSize; // frame minus the decorations, for wmctrl's -e
    bool failed = false;
    bool misplaced = false; // a window was not where a run of either tool should have left it

    Bench()
    {
        std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        home = ::mkdtemp(pattern.data());
        for (const char* sub : {"data", "config", "runtime"})
            fs::create_directory(home / sub);
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        environment = vantrel::testing::withVariables(
            desktop.environment(), {{"HOME", home.string()},
                                    {"XDG_DATA_HOME", (home / "data").string()},
                                    {"XDG_CONFIG_HOME", (home / "config").string()},
                                    {"XDG_RUNTIME_DIR", (home / "runtime").string()}});
    }
    ~Bench() { fs::remove_all(home); }

    ProcessResult run(const std::vector<std::string>& argv)
    {
        return vantrel::testing::runProcess(argv, environment);
    }

    void createWindows()
    {
        std::vector<vantrel::testing::WindowSpec> specs;
        for (int i = 0; i < windowCount; ++i) {
            const int app = i % applications;
            // A grid of overlapping windows, all on the screen; the displaced copy is shifted.
            const Rect frame{40.0 + (i % 10) * 150, 40.0 + (i / 10) * 90, 400.0 + (i % 7) * 10, 300.0 + (i % 5) * 10};
            frames.push_back(frame);
            displaced.push_back({frame.x + 37, frame.y + 23, frame.width, frame.height});
            specs.push_back({.wmClass = "BenchApp" + std::to_string(app),
                             .pid = 50000 + app,
                             .title = "window " + std::to_string(i),
                             .frame = frame,
                             .client = app % 4});
        }
        windows = desktop.createWindows(specs);
    }

    bool allAt(const std::vector<Rect>& targets) const
    {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (desktop.frameOf(windows[i]) != targets[i])
                return false;
        }
        return true;
    }

    void displaceAll()
    {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!desktop.moveTo(windows[i], displaced[i])) {
                std::fprintf(stderr, "could not displace window %zu\n", i);
                failed = true;
            }
        }
    }

    // The client size wmctrl takes: the frame less Openbox's decorations, read once from one window.
    void readDecorations()
    {
        vantrel::x11::Connection connection(desktop.displayName());
        const auto reply = connection.collect<xcb_get_property_reply_t>(
            xcb_get_property(connection.raw(), 0, windows.front(), connection.atom(vantrel::x11::Atom::netFrameExtents),
                             XCB_ATOM_CARDINAL, 0, 4));
        std::uint32_t extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
        if (reply && xcb_get_property_value_length(reply.get()) == 16)
            std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())), 4, extents);
        for (const Rect& frame : frames)
            clientSize.push_back({0, 0, frame.width - extents[0] - extents[1], frame.height - extents[2] - extents[3]});
    }
};

// Whether the first `count` windows stand on their frames, read in one round trip.
bool firstInPlace(const Bench& bench, vantrel::x11::Connection& connection, std::size_t count)
{
    const std::vector<xcb_window_t> ids(bench.windows.begin(), bench.windows.begin() + static_cast<std::ptrdiff_t>(count));
    const auto placements = vantrel::x11::readPlacements(connection, ids);
    for (std::size_t i = 0; i < count; ++i) {
        if (placements[i].frame != bench.frames[i])
            return false;
    }
    return true;
}

// The window manager's own time for moves: bare _NET_MOVERESIZE_WINDOW requests for the first
// `count` windows, sent at once, then watched until every one stands on its frame: the window
// manager carries them out in order, so the last window's ConfigureNotify says it is done (no
// reading while it works, which would slow it down), then every frame is checked.
double managerAlone(Bench& bench, vantrel::x11::Connection& connection, std::size_t count)
{
    namespace x11 = vantrel::x11;
    const std::vector<xcb_window_t> ids(bench.windows.begin(), bench.windows.begin() + static_cast<std::ptrdiff_t>(count));
    bool lastMoved = false;
    connection.watchWindow(ids.back());
    const auto listener = connection.addListener([&](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) == XCB_CONFIGURE_NOTIFY
            && reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == ids.back())
            lastMoved = true;
    });
    connection.flush();
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        const Rect& f = bench.frames[i];
        const Rect& c = bench.clientSize[i];
        connection.sendRootMessage(ids[i], x11::Atom::netMoveresizeWindow,
                                   {XCB_GRAVITY_NORTH_WEST | (0xFu << 8) | (2u << 12), static_cast<std::uint32_t>(f.x),
                                    static_cast<std::uint32_t>(f.y), static_cast<std::uint32_t>(c.width),
                                    static_cast<std::uint32_t>(c.height)});
    }
    connection.flush();
    while (!lastMoved && Clock::now() - start < std::chrono::seconds(10)) {
        if (connection.waitForEvent(100))
            connection.dispatchPendingEvents();
    }
    while (!firstInPlace(bench, connection, count) && Clock::now() - start < std::chrono::seconds(10)) {
    }
    const double elapsed = millisecondsSince(start);
    connection.removeListener(listener);
    connection.unwatchWindow(ids.back());
    connection.flush();
    return elapsed;
}

void listingBench(Bench& bench)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    std::size_t oursListed = 0;
    std::size_t theirsListed = 0;
    for (int run = 0; run < listingRuns; ++run) {
        auto start = Clock::now();
        const ProcessResult listing = bench.run({VANTRELCTL_PATH, "windows", "--json"});
        ours.push_back(millisecondsSince(start));
        oursListed = nlohmann::json::parse(listing.out).size();

        start = Clock::now();
        const ProcessResult wm = bench.run({"wmctrl", "-lGpx"});
        theirs.push_back(millisecondsSince(start));
        theirsListed = static_cast<std::size_t>(std::count(wm.out.begin(), wm.out.end(), '\n'));
    }
    std::printf("\nListing %d windows, %d runs each, interleaved (ms per run, process start included)\n",
                windowCount, listingRuns);
    std::printf("  %-34s median %7.2f  mean %7.2f  (%zu windows)\n", "vantrelctl windows --json", median(ours),
                mean(ours), oursListed);
    std::printf("  %-34s median %7.2f  mean %7.2f  (%zu windows)\n", "wmctrl -lGpx", median(theirs), mean(theirs),
                theirsListed);
    const bool goal = median(ours) <= median(theirs) / 2;
    std::printf("  goal: at most half of wmctrl's time .. %s (%.2fx wmctrl's time)\n", goal ? "met" : "MISSED",
                median(ours) / median(theirs));
    if (!goal || oursListed != static_cast<std::size_t>(windowCount))
        bench.failed = true;
}

void applyBench(Bench& bench)
{
    const ProcessResult saved = bench.run({VANTRELCTL_PATH, "save", "Bench"});
    if (saved.exitCode != 0) {
        std::fprintf(stderr, "save failed: %s%s", saved.out.c_str(), saved.err.c_str());
        bench.failed = true;
        return;
    }
    bench.readDecorations();

    // The wmctrl loop as users script it: one process per window.
    std::ostringstream script;
    for (std::size_t i = 0; i < bench.windows.size(); ++i) {
        const Rect& f = bench.frames[i];
        const Rect& c = bench.clientSize[i];
        script << "wmctrl -i -r " << bench.windows[i] << " -e 0," << f.x << "," << f.y << "," << c.width << ","
               << c.height << "\n";
    }
    const fs::path loop = bench.home / "wmctrl-loop.sh";
    std::ofstream(loop) << script.str();

    std::vector<double> ours;
    std::vector<double> theirsLoop;
    std::vector<double> theirsInPlace;
    std::vector<double> managerOnly;
    std::string lastStatus;
    vantrel::x11::Connection connection(bench.desktop.displayName());
    for (int run = 0; run < applyRuns; ++run) {
        bench.displaceAll();
        auto start = Clock::now();
        const ProcessResult applied = bench.run({VANTRELCTL_PATH, "apply", "Bench"});
        ours.push_back(millisecondsSince(start));
        lastStatus = applied.out;
        // vantrelctl returns once the window manager has applied the moves: check at once.
        if (!bench.allAt(bench.frames)) {
            std::fprintf(stderr, "run %d: vantrelctl apply left windows out of place\n", run);
            bench.misplaced = true;
        }

        bench.displaceAll();
        start = Clock::now();
        bench.run({"sh", loop.string()});
        theirsLoop.push_back(millisecondsSince(start));
        // wmctrl returns before the window manager acts; wait (bounded) until every window is there.
        const bool there = VirtualDesktop::waitUntil([&] { return bench.allAt(bench.frames); },
                                                     std::chrono::seconds(10));
        theirsInPlace.push_back(millisecondsSince(start));
        if (!there) {
            std::fprintf(stderr, "run %d: the wmctrl loop left windows out of place\n", run);
            bench.misplaced = true;
        }

        bench.displaceAll();
        managerOnly.push_back(managerAlone(bench, connection, bench.windows.size()));
    }
    std::printf("\nPutting %d displaced windows back, %d runs each, interleaved (ms per run)\n", windowCount,
                applyRuns);
    std::printf("  %-34s median %7.1f  mean %7.1f  (%s)\n", "vantrelctl apply Bench", median(ours), mean(ours),
                lastStatus.substr(0, lastStatus.find('\n')).c_str());
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "wmctrl -i -r ID -e ... loop", median(theirsLoop),
                mean(theirsLoop));
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "  ... until every window in place", median(theirsInPlace),
                mean(theirsInPlace));
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "Openbox alone, 100 bare requests", median(managerOnly),
                mean(managerOnly));
    // Like for like: vantrelctl returns once every window stands where it belongs, wmctrl before
    // the window manager has acted.
    const double speedup = median(theirsInPlace) / median(ours);
    const bool goal = speedup >= 10;
    std::printf("  every window verified in place after each run: %s\n", bench.misplaced ? "NO" : "yes");
    std::printf("  goal: at least 10x faster than the loop, both until every window is in place ... %s (%.1fx)\n",
                goal ? "met" : "MISSED", speedup);
    if (!goal || bench.misplaced)
        bench.failed = true;
}

// The figure users feel in the tray application: a shortcut is pressed, and every window of a
// 20-window layout is in place. Runs the application's own path in this process — key grab,
// hot-key manager, controller, asynchronous apply driven by the connection's events and the main
// queue's timers — on the real clock. Against it: the window manager's own time for the same 20
// moves, sent as bare requests and watched until every window is there.
void shortcutBench(Bench& bench)
{
    namespace core = vantrel::core;
    namespace x11 = vantrel::x11;
    constexpr std::size_t layoutSize = 20; // windows 0..19: one of each application
    x11::Connection connection(bench.desktop.displayName());
    vantrel::fakes::ManualMainQueue queue;
    x11::X11WindowBackend backend(connection, &queue);
    x11::CurrentDesktop current(connection);
    x11::RandrDisplaySource displaySource(connection);
    x11::X11KeyGrabs grabs(connection);
    core::HotKeyManager hotKeys(grabs, queue);
    core::WorkspaceStore store(bench.home / "data" / "shortcut.json");
    core::WorkspaceController controller(
        store, backend, hotKeys, [] { return core::DesktopScope::currentOnly; }, core::PermissionState::ready,
        [&] { return displaySource.currentDisplays(); }, [&] { return current.onScreenWindows(); });

    const auto displays = displaySource.currentDisplays();
    core::Workspace layout;
    layout.name = "Twenty";
    for (std::size_t i = 0; i < layoutSize; ++i) {
        layout.windows.push_back({"BenchApp" + std::to_string(i), "", "window " + std::to_string(i),
                                  displays.front().uuid, bench.frames[i].offsetBy(-displays.front().frame.x,
                                                                                   -displays.front().frame.y)});
    }
    store.save(layout);
    // Ctrl+Shift+F9 (with Alt, the X server would take F9 for switching consoles).
    const core::KeyCombo combo{101, core::KeyCombo::control | core::KeyCombo::shift};
    controller.assignHotKey(combo, "Twenty");
    if (!controller.refusedShortcuts().empty() || !store.workspaces().front().hotKey) {
        std::fprintf(stderr, "the shortcut could not be registered\n");
        bench.failed = true;
        return;
    }

    std::optional<Clock::time_point> finished;
    std::int64_t moved = 0;
    hotKeys.onTrigger = [&](const std::string& name) {
        if (name != layout.name)
            return;
        controller.applyAsync(store.workspaces().front(), [&](const core::ApplyOutcome& outcome) {
            finished = Clock::now();
            if (const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value))
                moved = applied->moved;
        });
    };

    // Another client presses the keys, as the user's keyboard would.
    x11::Connection keyboard(bench.desktop.displayName());
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(keyboard.raw());
    const auto keycode = [&](xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    };
    const std::vector<xcb_keycode_t> keys{keycode(XK_Control_L), keycode(XK_Shift_L), keycode(XK_F9)};

    const auto displace = [&] {
        for (std::size_t i = 0; i < layoutSize; ++i)
            bench.desktop.moveTo(bench.windows[i], bench.displaced[i]);
    };

    std::vector<double> ours;
    std::vector<double> manager;
    for (int run = 0; run < applyRuns; ++run) {
        displace();
        finished.reset();
        const auto start = Clock::now();
        for (const xcb_keycode_t key : keys)
            xcb_test_fake_input(keyboard.raw(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            xcb_test_fake_input(keyboard.raw(), XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        keyboard.flush();
        // The application's event loop: the connection's events and the queue's timers.
        auto last = start;
        while (!finished && Clock::now() - start < std::chrono::seconds(10)) {
            if (connection.waitForEvent(2))
                connection.dispatchPendingEvents();
            const auto now = Clock::now();
            queue.advance(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        ours.push_back(finished ? std::chrono::duration<double, std::milli>(*finished - start).count() : 10000.0);
        if (!finished || moved != static_cast<std::int64_t>(layoutSize) || !firstInPlace(bench, connection, layoutSize)) {
            std::fprintf(stderr, "run %d: the shortcut left windows out of place (count %lld)\n", run,
                         static_cast<long long>(moved));
            bench.failed = true;
        }

        // The window manager's own time for the same moves: bare requests, then watch.
        displace();
        manager.push_back(managerAlone(bench, connection, layoutSize));
    }
    xcb_key_symbols_free(symbols);

    std::printf("\nShortcut pressed -> every window of a %zu-window layout in place (tray application's path, "
                "%d runs, ms)\n", layoutSize, applyRuns);
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "shortcut to outcome reported", median(ours), mean(ours));
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "window manager alone, same moves", median(manager),
                mean(manager));
}

// Other work on the machine slows both tools alike; the figures say how busy it was.
void printLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3)
        std::printf("%s: load average %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

void roundTripBench(Bench& bench)
{
    vantrel::x11::Connection connection(bench.desktop.displayName());
    auto backend = vantrel::x11::Backends::makeDefault(connection);
    vantrel::x11::CurrentDesktop current(connection);
    vantrel::x11::RandrDisplaySource displays(connection);

    auto count = [&](auto&& operation) {
        const auto trips = connection.roundTrips();
        const auto replies = connection.replies();
        operation();
        return std::pair{connection.roundTrips() - trips, connection.replies() - replies};
    };
    backend->liveWindows(); // the first listing also reads the desktop entries' names once
    const auto [listTrips, listReplies] = count([&] { backend->liveWindows(); });
    const auto [screenTrips, screenReplies] = count([&] { current.onScreenWindows(); });
    const auto [displayTrips, displayReplies] = count([&] { displays.currentDisplays(); });

    // The whole `windows` command in process: permission check, listing, on-screen list.
    vantrel::cli::LocalHost host(vantrel::cli::LocalHost::Locations{
        bench.home / "data" / "roundtrips.json", std::nullopt, bench.desktop.displayName()});
    const auto* hostConnection = host.connection();
    const auto commandTrips = [&](const std::vector<std::string>& args) {
        const auto before = hostConnection->roundTrips();
        const auto replies = hostConnection->replies();
        const auto result = vantrel::cli::runCommand(args, host);
        return std::tuple{hostConnection->roundTrips() - before, hostConnection->replies() - replies,
                          result.exitCode};
    };
    const auto [windowsTrips, windowsReplies, windowsExit] = commandTrips({"windows", "--json"});
    const auto [saveTrips, saveReplies, saveExit] = commandTrips({"save", "RoundTrips"});
    // Every window already stands where the layout puts it: nothing to move.
    const auto [applyTrips, applyReplies, applyExit] = commandTrips({"apply", "RoundTrips"});

    std::printf("\nX round trips with %d windows (replies collected in brackets)\n", windowCount);
    std::printf("  %-34s %4llu  (%llu replies)\n", "window listing (liveWindows)",
                static_cast<unsigned long long>(listTrips), static_cast<unsigned long long>(listReplies));
    std::printf("  %-34s %4llu  (%llu replies)\n", "on-screen list (current desktop)",
                static_cast<unsigned long long>(screenTrips), static_cast<unsigned long long>(screenReplies));
    std::printf("  %-34s %4llu  (%llu replies)\n", "display list (RandR monitors)",
                static_cast<unsigned long long>(displayTrips), static_cast<unsigned long long>(displayReplies));
    const auto printCommand = [](const char* what, std::uint64_t trips, std::uint64_t replies, int exitCode) {
        std::printf("  %-34s %4llu  (%llu replies, exit %d)\n", what, static_cast<unsigned long long>(trips),
                    static_cast<unsigned long long>(replies), exitCode);
    };
    printCommand("whole `windows --json` command", windowsTrips, windowsReplies, windowsExit);
    printCommand("whole `save` command", saveTrips, saveReplies, saveExit);
    printCommand("whole `apply` command, all in place", applyTrips, applyReplies, applyExit);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Bench bench;
        printLoad("before");
        const auto start = Clock::now();
        bench.createWindows();
        std::printf("Xvfb 1920x1080 + Openbox on %s, %d client windows of %d applications (set up in %.0f ms)\n",
                    bench.desktop.displayName().c_str(), windowCount, applications, millisecondsSince(start));
        if (argc > 1 && std::string_view(argv[1]) == "--hold") {
            // For profiling by hand: the desktop stays up, with the environment to reach it, until
            // standard input closes.
            for (const std::string& variable : bench.environment) {
                if (variable.starts_with("DISPLAY=") || variable.starts_with("HOME=") || variable.starts_with("XDG_"))
                    std::printf("export %s\n", variable.c_str());
            }
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
            return 0;
        }
        listingBench(bench);
        applyBench(bench);
        shortcutBench(bench);
        roundTripBench(bench);
        printLoad("\nafter");
        std::printf("\n%s\n", bench.failed ? "RESULT: FAILED (see above)" : "RESULT: all goals met");
        return bench.failed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark could not run: %s\n", error.what());
        return 2;
    }
}
