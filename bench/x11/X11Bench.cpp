// vantrelctl against wmctrl under Xvfb + Openbox with 100 client windows, side by side in one run:
//   1. listing: `vantrelctl windows --json` against `wmctrl -lGpx`;
//   2. putting 100 displaced windows back: `vantrelctl apply` against a shell loop of
//      `wmctrl -i -r ID -e 0,x,y,w,h`, every window verified in place afterwards;
//   3. X round trips of one listing, counted by the connection.
// Prints the figures and whether the goals hold (listing not slower than wmctrl's, apply at least
// ten times faster); exits 1 when a window was not put back or a goal was missed.
#include "cli/CommandLine.h"
#include "cli/LocalHost.h"
#include "platform/x11/Backends.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/RandrDisplaySource.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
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
constexpr int applyRuns = 5;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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
    const bool goal = median(ours) <= median(theirs);
    std::printf("  goal: not slower than wmctrl ........ %s (%.2fx wmctrl's time)\n", goal ? "met" : "MISSED",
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
    std::string lastStatus;
    for (int run = 0; run < applyRuns; ++run) {
        bench.displaceAll();
        auto start = Clock::now();
        const ProcessResult applied = bench.run({VANTRELCTL_PATH, "apply", "Bench"});
        ours.push_back(millisecondsSince(start));
        lastStatus = applied.out;
        // vantrelctl returns once the window manager has applied the moves: check at once.
        if (!bench.allAt(bench.frames)) {
            std::fprintf(stderr, "run %d: vantrelctl apply left windows out of place\n", run);
            bench.failed = true;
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
            bench.failed = true;
        }
    }
    std::printf("\nPutting %d displaced windows back, %d runs each, interleaved (ms per run)\n", windowCount,
                applyRuns);
    std::printf("  %-34s median %7.1f  mean %7.1f  (%s)\n", "vantrelctl apply Bench", median(ours), mean(ours),
                lastStatus.substr(0, lastStatus.find('\n')).c_str());
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "wmctrl -i -r ID -e ... loop", median(theirsLoop),
                mean(theirsLoop));
    std::printf("  %-34s median %7.1f  mean %7.1f\n", "  ... until every window in place", median(theirsInPlace),
                mean(theirsInPlace));
    const double speedup = median(theirsLoop) / median(ours);
    const bool goal = speedup >= 10;
    std::printf("  every window verified in place after each run: %s\n", bench.failed ? "NO" : "yes");
    std::printf("  goal: at least 10x faster than the loop ... %s (%.1fx)\n", goal ? "met" : "MISSED", speedup);
    if (!goal)
        bench.failed = true;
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
    const auto before = hostConnection->roundTrips();
    const auto result = vantrel::cli::runCommand({"windows", "--json"}, host);
    const auto commandTrips = hostConnection->roundTrips() - before;

    std::printf("\nX round trips with %d windows (replies collected in brackets)\n", windowCount);
    std::printf("  %-34s %4llu  (%llu replies)\n", "window listing (liveWindows)",
                static_cast<unsigned long long>(listTrips), static_cast<unsigned long long>(listReplies));
    std::printf("  %-34s %4llu  (%llu replies)\n", "on-screen list (current desktop)",
                static_cast<unsigned long long>(screenTrips), static_cast<unsigned long long>(screenReplies));
    std::printf("  %-34s %4llu  (%llu replies)\n", "display list (RandR monitors)",
                static_cast<unsigned long long>(displayTrips), static_cast<unsigned long long>(displayReplies));
    std::printf("  %-34s %4llu  (exit %d)\n", "whole `windows --json` command", static_cast<unsigned long long>(commandTrips),
                result.exitCode);
}

} // namespace

int main()
{
    try {
        Bench bench;
        const auto start = Clock::now();
        bench.createWindows();
        std::printf("Xvfb 1920x1080 + Openbox on %s, %d client windows of %d applications (set up in %.0f ms)\n",
                    bench.desktop.displayName().c_str(), windowCount, applications, millisecondsSince(start));
        listingBench(bench);
        applyBench(bench);
        roundTripBench(bench);
        std::printf("\n%s\n", bench.failed ? "RESULT: FAILED (see above)" : "RESULT: all goals met");
        return bench.failed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark could not run: %s\n", error.what());
        return 2;
    }
}
