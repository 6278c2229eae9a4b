/*
 * Benchmarks the workspace file in three ways: encoding a large in-memory store, decoding its
 * text, and constructing a WorkspaceStore from a file on disk. largeStore builds the same
 * deterministic data for all three. The input is prepared before each timed loop, so only the step
 * named is measured. Two shapes are tried: 100 layouts of 40 windows, and 1000 layouts of 10.
 */
#include "core/records/WorkspaceJson.h"
#include "core/store/WorkspaceStore.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vantrel::core;

// A store of `layouts` layouts of `windows` windows each, on two displays, with titles of mixed
// scripts and a few fractional coordinates.
std::vector<Workspace> largeStore(int layouts, int windows)
{
    const std::string displays[] = {"5f0c1e0a-3b9d-4f2e-9a41-7c2d8e6b1f03", "b7e2a4c9-1d6f-4a83-8c5e-2f9b0d7a6e14"};
    const char* apps[][2] = {
        {"org.mozilla.firefox", "Firefox"},
        {"org.gnome.Nautilus", "ファイル"},
        {"org.kde.konsole", "Konsole"},
        {"com.visualstudio.code", "Visual Studio Code"},
    };
    std::vector<Workspace> workspaces;
    for (int w = 0; w < layouts; ++w) {
        Workspace workspace;
        workspace.name = "配置 " + std::to_string(w);
        workspace.displaySignature = {displays[0], displays[1]};
        // Every third layout gets a hot key, with key codes cycling through 18 to 27.
        if (w % 3 == 0)
            workspace.hotKey = KeyCombo{static_cast<std::uint32_t>(18 + w % 10), KeyCombo::cmd | KeyCombo::shift};
        for (int i = 0; i < windows; ++i) {
            const auto* app = apps[i % 4];
            WindowEntry window;
            window.bundleID = app[0];
            window.appName = app[1];
            // The title mixes Japanese text, an em dash and double quotes, which the encoder has
            // to escape.
            window.title = "Document " + std::to_string(i) + " — 報告書の下書き \"draft\" (" + std::to_string(w) + ")";
            window.displayUUID = displays[i % 2];
            // Every fifth window has a fractional width and every ninth a fractional height. The x
            // and y positions repeat every 12 and 7 windows.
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
    const auto workspaces = largeStore(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = WorkspaceJson::encode(workspaces);
        // The size of the last encoding is kept for the byte counters below, since every iteration
        // produces the same text.
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["fileBytes"] = static_cast<double>(bytes);
}
// A generous store of 100 large layouts, and a thousand layouts of ten windows.
BENCHMARK(BM_EncodeWorkspaceFile)->Args({100, 40})->Args({1000, 10})->Unit(benchmark::kMillisecond);

void BM_DecodeWorkspaceFile(benchmark::State& state)
{
    const auto layouts = static_cast<std::size_t>(state.range(0));
    // The text is encoded once before the loop, so only decoding is timed.
    const std::string text = *WorkspaceJson::encode(largeStore(static_cast<int>(layouts), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        auto workspaces = WorkspaceJson::decode(text);
        // A failed decode, or a wrong layout count, marks the run as an error rather than timing a
        // wrong result.
        if (!workspaces || workspaces->size() != layouts)
            state.SkipWithError("the file did not decode");
        benchmark::DoNotOptimize(workspaces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["fileBytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DecodeWorkspaceFile)->Args({100, 40})->Args({1000, 10})->Unit(benchmark::kMillisecond);

// What the user waits for at start: the store reads its file and decodes it.
void BM_LoadWorkspaceStore(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const auto layouts = static_cast<std::size_t>(state.range(0));
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string.
    std::string pattern = (fs::temp_directory_path() / "vantrel-json-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path file = folder / "workspaces.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the first load.
    std::ofstream(file, std::ios::binary)
        << *WorkspaceJson::encode(largeStore(static_cast<int>(layouts), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        // Each iteration builds a fresh store, so every iteration reads and decodes the whole
        // file.
        WorkspaceStore store(file);
        if (store.workspaces().size() != layouts)
            state.SkipWithError("the file did not load");
    }
    // Removes the temporary folder and its file once all iterations are done.
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadWorkspaceStore)->Args({1000, 10})->Unit(benchmark::kMillisecond);

} // namespace
