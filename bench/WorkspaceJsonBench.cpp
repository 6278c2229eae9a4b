#include "core/records/WorkspaceJson.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vantrel::core;

// A generous store: 100 layouts of 40 windows each, on two displays, with titles of mixed
// scripts and a few fractional coordinates.
std::vector<Workspace> largeStore()
{
    const std::string displays[] = {"5f0c1e0a-3b9d-4f2e-9a41-7c2d8e6b1f03", "b7e2a4c9-1d6f-4a83-8c5e-2f9b0d7a6e14"};
    const char* apps[][2] = {
        {"org.mozilla.firefox", "Firefox"},
        {"org.gnome.Nautilus", "ファイル"},
        {"org.kde.konsole", "Konsole"},
        {"com.visualstudio.code", "Visual Studio Code"},
    };
    std::vector<Workspace> workspaces;
    for (int w = 0; w < 100; ++w) {
        Workspace workspace;
        workspace.name = "配置 " + std::to_string(w);
        workspace.displaySignature = {displays[0], displays[1]};
        if (w % 3 == 0)
            workspace.hotKey = KeyCombo{static_cast<std::uint32_t>(18 + w % 10), KeyCombo::cmd | KeyCombo::shift};
        for (int i = 0; i < 40; ++i) {
            const auto* app = apps[i % 4];
            WindowEntry window;
            window.bundleID = app[0];
            window.appName = app[1];
            window.title = "Document " + std::to_string(i) + " — 報告書の下書き \"draft\" (" + std::to_string(w) + ")";
            window.displayUUID = displays[i % 2];
            window.relativeFrame = {static_cast<double>(40 * (i % 12)), 25.0 + 30 * (i % 7),
                                    i % 5 == 0 ? 812.5 : 1280.0, i % 9 == 0 ? 600.25 : 720.0};
            workspace.windows.push_back(std::move(window));
        }
        workspaces.push_back(std::move(workspace));
    }
    return workspaces;
}

void BM_EncodeWorkspaceFile(benchmark::State& state)
{
    const auto workspaces = largeStore();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = WorkspaceJson::encode(workspaces);
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["fileBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeWorkspaceFile)->Unit(benchmark::kMicrosecond);

void BM_DecodeWorkspaceFile(benchmark::State& state)
{
    const std::string text = *WorkspaceJson::encode(largeStore());
    for (auto _ : state) {
        auto workspaces = WorkspaceJson::decode(text);
        if (!workspaces || workspaces->size() != 100)
            state.SkipWithError("the file did not decode");
        benchmark::DoNotOptimize(workspaces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeWorkspaceFile)->Unit(benchmark::kMicrosecond);

} // namespace
