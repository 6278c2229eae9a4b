/*
 * Times WindowEngine::plan on a fixed scenario of 500 saved and 500 live windows over two
 * displays. The Scenario is built once, outside the timed loop. Each iteration plans all moves,
 * and the throughput is reported per live window.
 */
#include "core/engine/WindowEngine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantrel::core;

constexpr int applications = 50;
constexpr int windowsPerApplication = 10;

// A saved layout of 500 windows of 50 applications on two displays, and the live windows of the
// same applications as they might stand later: about half of the titles changed, one in three
// windows moved, the live order of each application's windows reversed.
struct Scenario {
    Workspace workspace;
    std::vector<LiveWindow> live;
    std::vector<DisplayInfo> displays{
        {"6D3C1A2B-0000-4000-8000-000000000001", {0, 0, 2560, 1440}, true, "Built-in"},
        {"6D3C1A2B-0000-4000-8000-000000000002", {2560, 0, 1920, 1080}, false, "External"},
    };

    Scenario()
    {
        workspace.name = "Bench";
        for (int app = 0; app < applications; ++app) {
            const std::string bundle = "org.example.application" + std::to_string(app);
            for (int w = 0; w < windowsPerApplication; ++w) {
                // Displays alternate with (app + w) % 2, so each application has five windows on
                // each display.
                const DisplayInfo& display = displays[static_cast<std::size_t>((app + w) % 2)];
                workspace.windows.push_back(WindowEntry{
                    bundle, "Application " + std::to_string(app), "Document " + std::to_string(w) + " — Project",
                    display.uuid, {10.0 * w, 20.0 * w, 800, 600}});
            }
        }
        for (int app = 0; app < applications; ++app) {
            const std::string bundle = "org.example.application" + std::to_string(app);
            // Live windows are listed from the last window to the first, reversing the saved order
            // within each application.
            for (int w = windowsPerApplication - 1; w >= 0; --w) {
                const DisplayInfo& display = displays[static_cast<std::size_t>((app + w) % 2)];
                // Even w keeps the saved title, so 5 of each application's 10 titles change.
                const bool sameTitle = w % 2 == 0;
                // w = 0, 3, 6 and 9 are moved, so 4 of 10 windows leave their place. The others
                // sit at the saved offset shifted by their display's origin.
                const bool inPlace = w % 3 != 0;
                // Window ids such as "1000:3" are unique per application and window.
                live.push_back(LiveWindow{
                    std::to_string(1000 + app) + ":" + std::to_string(w), bundle, "Application " + std::to_string(app),
                    sameTitle ? "Document " + std::to_string(w) + " — Project" : "Untitled " + std::to_string(w),
                    inPlace ? Rect{display.frame.x + 10.0 * w, display.frame.y + 20.0 * w, 800, 600}
                            : Rect{5.0 * w, 5.0 * w, 640, 480}});
            }
        }
    }
};

void BM_PlanFiveHundredWindows(benchmark::State& state)
{
    const Scenario scenario;
    // An empty set, so no application is forced to move.
    const std::set<std::string> alwaysMove;
    for (auto _ : state) {
        std::vector<WindowMove> moves = WindowEngine::plan(scenario.workspace, scenario.live, scenario.displays, alwaysMove);
        benchmark::DoNotOptimize(moves);
    }
    // 500 live windows count as items in each iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scenario.live.size()));
}
BENCHMARK(BM_PlanFiveHundredWindows)->Unit(benchmark::kMicrosecond);

} // namespace
