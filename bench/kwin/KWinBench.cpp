// vantrelctl and the tray application on a headless KWin (Wayland, Xwayland, two outputs), half
// the windows Wayland-native GTK, half through Xwayland:
//   1. listing 20 and 100 windows: `vantrelctl windows --json` alone (a script loaded per
//      request) and through the tray application (its script loaded for as long as it runs);
//   2. putting 20 displaced windows back: `vantrelctl apply` alone and through the application;
//   3. a shortcut pressed (KWin's fake input) until all 20 stand in place, through the tray
//      application, KGlobalAccel and our script;
// each move against KWin's own time for the same moves: our script's move request with nothing of
// ours around it, until KWin reports every frame at its target. Prints the figures and the goals
// (shortcut within KWin's own time + 20 ms, `vantrelctl windows` alone under 30 ms); exits 1 when
// one is missed.
#include "bench/support/BenchFigures.h"
#include "bench/support/VantrelctlRuns.h"
#include "bench/support/CompositorHand.h"
#include "cli/WaitingQueue.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/KWinSession.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantrel::kwin::ScriptChannel;
using vantrel::testing::ChildProcess;
using vantrel::testing::KWinSession;
using Json = nlohmann::json;
using vantrel::bench::Clock;
using vantrel::bench::displaced;
using vantrel::bench::loadAverage;
using vantrel::bench::median;
using vantrel::bench::millisecondsSince;
using vantrel::bench::pollUntil;

constexpr int listingRuns = 15;
constexpr int moveRuns = 7;

// The bench's own hand on KWin's windows: our script, spoken to directly.
class Hand : public vantrel::bench::CompositorHand {
public:
    Hand()
        : CompositorHand(channel_)
        , channel_(std::filesystem::path(VANTREL_SOURCE_SHARE_DIR) / "kwin/layout_vantrel/contents/code/main.js",
                   ScriptChannel::Role::command, queue_)
    {
        if (!channel_.open())
            throw std::runtime_error(channel_.problem());
    }

private:
    vantrel::cli::WaitingQueue queue_;
    ScriptChannel channel_;
};

struct Bench {
    KWinSession session;
    vantrel::testing::PrivateHome home{"vantrel-kwin-bench"};
    std::vector<std::string> environment;
    std::vector<std::unique_ptr<ChildProcess>> clients;
    std::unique_ptr<ChildProcess> app;
    std::unique_ptr<Hand> hand;

    void openWindows(const char* backend, const std::string& prefix, int count)
    {
        clients.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", VANTREL_BENCH_WINDOWS, prefix, std::to_string(count)},
            vantrel::testing::withVariables(session.environment(), {{"GDK_BACKEND", backend}}),
            (home / (prefix + ".log")).string()));
    }

    std::map<std::string, Json> waitForWindows(std::size_t count)
    {
        std::map<std::string, Json> frames;
        if (!pollUntil([&] { return (frames = hand->frames()).size() >= count; }, std::chrono::seconds(120)))
            throw std::runtime_error("the windows did not appear");
        return frames;
    }

    double timeOf(const std::vector<std::string>& args)
    {
        return vantrel::bench::timeVantrelctl(VANTRELCTL_PATH, environment, args);
    }

    double listing() { return vantrel::bench::medianListing(VANTRELCTL_PATH, environment, listingRuns); }

    // Each run displaces the windows, waits until KWin shows them there, then times `put` until
    // every window is back on its target.
    double backInPlace(const std::map<std::string, Json>& targets, const std::function<void()>& put)
    {
        std::vector<double> times;
        for (int run = 0; run < moveRuns; ++run) {
            const auto away = displaced(targets);
            hand->move(away);
            if (!pollUntil([&] { return hand->allAt(away); }, std::chrono::seconds(10)))
                throw std::runtime_error("the windows were not displaced");
            // The application hears of every displaced window; it has digested that before the
            // timed part starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const auto start = Clock::now();
            put();
            if (!pollUntil([&] { return hand->allAt(targets); }, std::chrono::seconds(10)))
                throw std::runtime_error("the windows did not come back");
            times.push_back(millisecondsSince(start));
        }
        return median(times);
    }

    void startApp()
    {
        app = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment,
                                             (home / "app.log").string());
        const auto socket = session.runtimeFolder() / "vantrel" / "control-wl-wayland-vantrel";
        if (!pollUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(60)))
            throw std::runtime_error("the application did not start");
    }
};

int run()
{
    Bench bench;
    bench.session.enter();
    bench.home.skipFirstRun();
    bench.environment = vantrel::testing::withVariables(
        bench.home.environment(bench.session.environment()),
        {{"XDG_RUNTIME_DIR", bench.session.runtimeFolder().string()}, {"QT_QPA_PLATFORM", "offscreen"}});
    bench.hand = std::make_unique<Hand>();
    std::printf("load average before: %s\n", loadAverage().c_str());

    bench.openWindows("wayland", "Wayland", 10);
    bench.openWindows("x11", "Xwayland", 10);
    const auto targets = bench.waitForWindows(20);
    bench.timeOf({"save", "Desk"});

    const double kwinOwn = bench.backInPlace(targets, [&] { bench.hand->move(targets); });
    const double listAlone20 = bench.listing();
    const double applyAlone = bench.backInPlace(targets, [&] { bench.timeOf({"apply", "Desk"}); });

    bench.startApp();
    const double listApp20 = bench.listing();
    const double applyApp = bench.backInPlace(targets, [&] { bench.timeOf({"apply", "Desk"}); });
    bench.timeOf({"shortcut", "Desk", "shift+super+1"});
    const double shortcut = bench.backInPlace(targets, [&] {
        // Super, Shift and 1, pressed and released.
        if (!bench.session.pressKeys({125, 42, 2}))
            throw std::runtime_error("the key press failed");
    });
    const double keysAlone = [&] {
        std::vector<double> times;
        for (int run = 0; run < moveRuns; ++run) {
            const auto start = Clock::now();
            bench.session.pressKeys({29, 30}); // Ctrl+A, bound to nothing: the key press's own cost
            times.push_back(millisecondsSince(start));
        }
        return median(times);
    }();

    bench.openWindows("wayland", "More Wayland", 40);
    bench.openWindows("x11", "More Xwayland", 40);
    bench.waitForWindows(100);
    const double listApp100 = bench.listing();
    bench.app.reset();
    const double listAlone100 = bench.listing();
    std::printf("load average after: %s\n\n", loadAverage().c_str());

    std::printf("listing, vantrelctl windows --json, median of %d (ms):\n", listingRuns);
    std::printf("  20 windows:  alone %6.1f   through the application %6.1f\n", listAlone20, listApp20);
    std::printf("  100 windows: alone %6.1f   through the application %6.1f\n", listAlone100, listApp100);
    std::printf("20 windows back in place, median of %d (ms):\n", moveRuns);
    std::printf("  KWin's own time (our script's move, nothing around it) %6.1f\n", kwinOwn);
    std::printf("  vantrelctl apply alone                                 %6.1f\n", applyAlone);
    std::printf("  vantrelctl apply through the application               %6.1f\n", applyApp);
    std::printf("  shortcut pressed (fake input) until all in place       %6.1f  (the key press alone: %.1f)\n",
                shortcut, keysAlone);
    // The key press helper is a process of its own that connects to KWin: its start is part of
    // the shortcut's figure but not of the path the goal is about.
    const bool shortcutGoal = shortcut <= kwinOwn + 20;
    const bool shortcutGoalWithoutHelper = shortcut - keysAlone <= kwinOwn + 20;
    const bool listingGoal = listAlone20 < 30;
    std::printf("goals: shortcut within KWin's own time + 20 ms: %s (%s without the key press helper's own time);\n"
                "       vantrelctl windows alone under 30 ms (20 windows): %s; with 100 windows: %s\n",
                shortcutGoal ? "met" : "missed", shortcutGoalWithoutHelper ? "met" : "missed",
                listingGoal ? "met" : "missed", listAlone100 < 30 ? "met" : "missed");
    return shortcutGoal && listingGoal ? 0 : 1;
}

} // namespace

int main()
{
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel_kwin_bench: %s\n", error.what());
        return 2;
    }
}
