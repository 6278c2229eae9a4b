// Saves per second into one workspace file from several processes at once, each save a locked
// read-modify-write with its flush to disk.
#include "core/store/WorkspaceStore.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantrel::core::Workspace;
using vantrel::core::WorkspaceStore;

// With 8 writers this gives 200 saves per iteration on top of the seed layouts.
constexpr int savesPerWriter = 25;

Workspace layout(const std::string& name)
{
    Workspace workspace;
    workspace.name = name;
    // Every layout has the same ten windows, so only the name differs between saves.
    workspace.displaySignature = {"DP-1", "HDMI-1"};
    for (int i = 0; i < 10; ++i)
        workspace.windows.push_back({"org.example.App", "App", "Document " + std::to_string(i), "DP-1",
                                     {10.0 * i, 20, 800, 600}});
    return workspace;
}

// Each iteration: a file of 20 layouts, then `writers` processes (the first argument) that each
// load it once and save 25 new layouts, as vantrelctl processes would.
void BM_SavesFromConcurrentWriters(benchmark::State& state)
{
    // The argument is the number of writer processes: 1 or 8.
    const int writers = static_cast<int>(state.range(0));
    std::string pattern = (fs::temp_directory_path() / "vantrel-store-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path file = folder / "workspaces.json";
    for (auto _ : state) {
        // The file is deleted so each iteration starts from the same 20 seed layouts.
        fs::remove(file);
        {
            // The scope ends the seed store before any fork, so children do not inherit it.
            WorkspaceStore seed(file);
            for (int n = 0; n < 20; ++n)
                seed.save(layout("seed " + std::to_string(n)));
        }
        // The clock starts after seeding, so only the concurrent saves are measured.
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> children;
        for (int writer = 0; writer < writers; ++writer) {
            const pid_t pid = ::fork();
            // The child process opens its own store, saves, and exits with a status telling
            // whether any save reported a write error.
            if (pid == 0) {
                WorkspaceStore store(file);
                int failures = 0;
                for (int n = 0; n < savesPerWriter; ++n) {
                    store.save(layout("w" + std::to_string(writer) + "-" + std::to_string(n)));
                    failures += store.lastWriteError() != WorkspaceStore::WriteError::none;
                }
                ::_exit(failures == 0 ? 0 : 1);
            }
            // Only the parent reaches here, collecting one pid per writer.
            children.push_back(pid);
        }
        bool ok = true;
        for (const pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child that crashed or reported a failure clears ok.
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Manual time replaces the library's own timing, so it covers only forking, saving and
        // waiting.
        state.SetIterationTime(elapsed.count());
        // Reloading the file checks that no save was lost: with 8 writers it must hold 20 + 8 × 25
        // = 220 layouts.
        if (!ok || WorkspaceStore(file).workspaces().size() != static_cast<std::size_t>(20 + writers * savesPerWriter))
            state.SkipWithError("a save was lost or failed");
    }
    // Items are the saves made by all writers, not the seed saves.
    state.SetItemsProcessed(state.iterations() * writers * savesPerWriter);
    fs::remove_all(folder);
}
BENCHMARK(BM_SavesFromConcurrentWriters)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
