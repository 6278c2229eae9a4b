// vantrelctl and the GNOME backend on a headless GNOME Shell (Wayland, Xwayland, two monitors)
// with our extension, half the windows Wayland-native GTK, half through Xwayland:
//   1. listing 20 windows: `vantrelctl windows --json` alone, and through the extension in
//      process (what the tray application does);
//   2. putting 20 displaced windows back: `vantrelctl apply` alone, and the backend's move in
//      process until every window stands at its target;
//   3. a layout's shortcut pressed (Mutter's remote desktop input) until all 20 stand in place,
//      through the tray application, our extension's keybinding and its moves, and the key press
//      helper alone;
// each move against Mutter's own time for the same moves: the extension's move request with
// nothing of ours around it, until Mutter reports every frame at its target. Prints the figures.
#include "bench/support/BenchFigures.h"
#include "bench/support/CompositorHand.h"
#include "cli/WaitingQueue.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/GnomeSession.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantrel::gnome::GnomeShellChannel;
using vantrel::testing::ChildProcess;
using vantrel::testing::GnomeSession;

constexpr int listingRuns = 15;
constexpr int moveRuns = 7;
constexpr int windowCount = 20;

using namespace vantrel::bench;
using Json = nlohmann::json;

// The bench's own hand on GNOME Shell's windows (the bench's own, titled "Bench …"): our
// extension, spoken to directly.
class Hand : public vantrel::bench::CompositorHand {
public:
    Hand()
        : CompositorHand(channel_, "Bench ")
        , channel_(queue_)
    {
        if (!channel_.open())
            throw std::runtime_error(channel_.problem());
    }

    GnomeShellChannel& channel() { return channel_; }
    vantrel::cli::WaitingQueue& queue() { return queue_; }

private:
    vantrel::cli::WaitingQueue queue_;
    GnomeShellChannel channel_;
};

} // namespace

int main()
{
    GnomeSession session({"/proc/self/exe", VANTRELCTL_PATH, LAYOUT_VANTREL_PATH});
    session.enter();
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const char* backend : {"wayland", "x11"}) {
        clients.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", VANTREL_BENCH_WINDOWS, std::string("Bench ") + backend,
                                     std::to_string(windowCount / 2)},
            vantrel::testing::withVariables(session.environment(), {{"GDK_BACKEND", backend}}),
            (session.runtimeFolder() / (std::string("windows-") + backend + ".log")).string()));
    }
    Hand hand;
    if (!pollUntil([&] { return hand.frames().size() == windowCount; }, std::chrono::seconds(120))) {
        std::fprintf(stderr, "the %d windows did not appear (%zu did): %s\n", windowCount, hand.frames().size(),
                     vantrel::testing::readFile(session.runtimeFolder() / "windows-x11.log").c_str());
        return 1;
    }
    // Rest: GNOME Shell places windows just shown over earlier moves.
    std::map<std::string, Json> home;
    pollUntil([&] {
        const auto now = hand.frames();
        const bool same = now == home;
        home = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return same;
    }, std::chrono::seconds(30));
    std::printf("load average before: %s\n", loadAverage().c_str());

    std::vector<double> alone, inProcess;
    for (int run = 0; run < listingRuns; ++run) {
        auto start = Clock::now();
        const auto listed = vantrel::testing::runProcess({VANTRELCTL_PATH, "windows", "--json"}, session.environment());
        alone.push_back(millisecondsSince(start));
        if (listed.exitCode != 0) {
            std::fprintf(stderr, "vantrelctl windows: %s\n", listed.err.c_str());
            return 1;
        }
        start = Clock::now();
        hand.frames();
        inProcess.push_back(millisecondsSince(start));
    }
    std::printf("list %d windows, vantrelctl windows --json alone (median of %d): %.1f ms\n", windowCount,
                listingRuns, median(alone));
    std::printf("list %d windows through the extension in process (median of %d): %.1f ms\n", windowCount,
                listingRuns, median(inProcess));

    std::vector<double> mutter;
    for (int run = 0; run < moveRuns; ++run) {
        hand.move(displaced(home));
        pollUntil([&] { return hand.allAt(displaced(home)); }, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto start = Clock::now();
        hand.move(home);
        if (!pollUntil([&] { return hand.allAt(home); }, std::chrono::seconds(5)))
            std::fprintf(stderr, "Mutter's own moves did not all land\n");
        mutter.push_back(millisecondsSince(start));
    }
    std::printf("Mutter's own time, the same %d moves (median of %d): %.1f ms\n", windowCount, moveRuns, median(mutter));

    // The backend's move in process, as the application's apply makes it (the settling's rest
    // not waited for: timed until every window stands at its target).
    vantrel::platform::ChannelWindowBackend backend(hand.channel());
    std::vector<double> ours;
    for (int run = 0; run < moveRuns; ++run) {
        hand.move(displaced(home));
        pollUntil([&] { return hand.allAt(displaced(home)); }, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto start = Clock::now();
        const auto windows = backend.liveWindows();
        std::vector<vantrel::core::WindowMove> moves;
        for (const auto& window : windows) {
            if (window.title.rfind("Bench ", 0) != 0)
                continue;
            // The listing's frame is the displaced one: back by the displacement.
            vantrel::core::Rect target = window.frame;
            target.x -= 37;
            target.y -= 23;
            moves.push_back({window, target});
        }
        bool done = false;
        backend.setFramesAsync(moves, [&](const vantrel::core::MoveReport&) { done = true; });
        if (!pollUntil([&] {
                hand.channel().dispatch();
                return hand.allAt(home);
            }, std::chrono::seconds(5)))
            std::fprintf(stderr, "our moves did not all land\n");
        ours.push_back(millisecondsSince(start));
        hand.queue().runUntil([&] { return done; },
                              [&](vantrel::cli::WaitingQueue::Clock::time_point until) { hand.channel().waitAndDispatch(until); });
    }
    std::printf("put back %d windows in process, listing included, until all stand in place (median of %d): %.1f ms\n",
                windowCount, moveRuns, median(ours));

    std::vector<double> applies;
    const auto saved = vantrel::testing::runProcess({VANTRELCTL_PATH, "save", "Bench"}, session.environment());
    if (saved.exitCode != 0) {
        std::fprintf(stderr, "vantrelctl save: %s\n", saved.err.c_str());
        return 1;
    }
    for (int run = 0; run < moveRuns; ++run) {
        hand.move(displaced(home));
        pollUntil([&] { return hand.allAt(displaced(home)); }, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto start = Clock::now();
        const auto applied = vantrel::testing::runProcess({VANTRELCTL_PATH, "apply", "Bench"}, session.environment());
        applies.push_back(millisecondsSince(start));
        if (applied.exitCode != 0)
            std::fprintf(stderr, "vantrelctl apply: %s\n", applied.err.c_str());
    }
    std::printf("put back %d windows, vantrelctl apply alone (median of %d): %.1f ms\n", windowCount, moveRuns,
                median(applies));

    // The shortcut through the tray application, which keeps its connection to the extension.
    vantrel::testing::PrivateHome appHome("vantrel-gnome-bench");
    appHome.skipFirstRun();
    const auto environment = vantrel::testing::withVariables(
        appHome.environment(session.environment()),
        {{"XDG_RUNTIME_DIR", session.runtimeFolder().string()}, {"QT_QPA_PLATFORM", "offscreen"}});
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{VANTRELCTL_PATH, "save", "Desk"},
          std::vector<std::string>{VANTRELCTL_PATH, "shortcut", "Desk", "shift+super+1"}}) {
        const auto done = vantrel::testing::runProcess(command, environment);
        if (done.exitCode != 0) {
            std::fprintf(stderr, "vantrelctl %s: %s\n", command[1].c_str(), done.err.c_str());
            return 1;
        }
    }
    ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (appHome.path() / "app.log").string());
    if (!pollUntil([&] { return std::filesystem::exists(session.runtimeFolder() / "vantrel" / "control-wl-wayland-0"); },
                   std::chrono::seconds(60))) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    // Keysyms pressed in order and released in reverse by a helper that keeps one remote desktop
    // session of Mutter's open and presses each line written to its pipe: the session's start is
    // not part of the figure.
    const auto pipe = session.runtimeFolder() / "bench-keys";
    if (::mkfifo(pipe.c_str(), 0600) != 0 && errno != EEXIST) {
        std::perror("mkfifo");
        return 1;
    }
    const auto keysLog = session.runtimeFolder() / "bench-keys.log";
    ChildProcess keys({"/usr/bin/python3", VANTREL_GNOME_KEYS, "--fifo", pipe.string()}, session.environment(),
                      keysLog.string());
    if (!pollUntil([&] { return vantrel::testing::readFile(keysLog).find("ready") != std::string::npos; },
                   std::chrono::seconds(30))) {
        std::fprintf(stderr, "the key press helper did not start: %s\n", vantrel::testing::readFile(keysLog).c_str());
        return 1;
    }
    const auto press = [&](const std::string& keysyms) { std::ofstream(pipe) << keysyms << "\n"; };
    std::vector<double> shortcuts;
    for (int run = 0; run < moveRuns; ++run) {
        hand.move(displaced(home));
        pollUntil([&] { return hand.allAt(displaced(home)); }, std::chrono::seconds(5));
        // The application hears of every displaced window; it has digested that before the timed part.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto start = Clock::now();
        press("ffeb ffe1 31"); // Super, Shift and 1
        if (!pollUntil([&] { return hand.allAt(home); }, std::chrono::seconds(10)))
            std::fprintf(stderr, "the shortcut did not put every window back: %s\n",
                         vantrel::testing::readFile(appHome.path() / "app.log").c_str());
        shortcuts.push_back(millisecondsSince(start));
    }
    press("quit");
    const double shortcut = median(shortcuts);
    const double own = median(mutter);
    std::printf("shortcut pressed until all %d stand in place, through the tray application (median of %d): %.1f ms\n",
                windowCount, moveRuns, shortcut);
    std::printf("goal: shortcut within Mutter's own time + 20 ms (%.1f ms): %s\n", own + 20,
                shortcut <= own + 20 ? "met" : "missed");
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
