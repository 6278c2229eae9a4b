// `vantrelctl apply --launch` against the applications' own start: with the layout's applications
// closed, how long from the command to the last window placed, and how long the same applications
// take to show their windows when started by hand. Xvfb + Openbox of its own, xterm-based
// applications from desktop entries in a private XDG data folder.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vantrel::testing;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 7;

// Takes a copy, so sorting leaves the caller's figures untouched. With seven values it returns the
// sorted value at index 3, the fourth smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    VirtualDesktop desktop;
    PrivateHome home("vantrel-launch-bench");
    // XDG_DATA_DIRS points at a folder this code never creates, so the only desktop entries on the
    // search path are the two written below under the private home's data folder.
    const auto environment = withVariables(home.environment(desktop.environment()),
                                           {{"XDG_DATA_DIRS", (home / "no-system-data").string()}});
    const fs::path applications = home / "data" / "applications";
    fs::create_directories(applications);
    // alpha.sh opens two VantrelAlpha windows: the first xterm in the background, the second by
    // exec so that the script's process becomes it. beta.sh opens one VantrelBeta window, for
    // three windows in all, as in the saved layout.
    std::ofstream(home / "alpha.sh") << "#!/bin/sh\nxterm -class VantrelAlpha -T one -e sleep 600 &\n"
                                        "exec xterm -class VantrelAlpha -T two -e sleep 600\n";
    std::ofstream(home / "beta.sh") << "#!/bin/sh\nexec xterm -class VantrelBeta -T three -e sleep 600\n";
    // The desktop entries' Exec lines and desktop.launch both name the scripts by path, so the
    // scripts must be executable.
    for (const char* script : {"alpha.sh", "beta.sh"})
        fs::permissions(home / script, fs::perms::owner_all);
    std::ofstream(applications / "vantrelalpha.desktop")
        << "[Desktop Entry]\nType=Application\nName=Alpha\nExec=" << (home / "alpha.sh").string() << "\n";
    std::ofstream(applications / "vantrelbeta.desktop")
        << "[Desktop Entry]\nType=Application\nName=Beta\nExec=" << (home / "beta.sh").string() << "\n";

    auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, environment);
    };
    // Matches the classes VantrelAlpha and VantrelBeta by prefix. A failed listing yields no
    // windows, which the waits below read as none open.
    auto ours = [&] {
        std::vector<nlohmann::json> windows;
        const auto listed = ctl({"windows", "--json"});
        if (listed.exitCode == 0) {
            for (const auto& window : nlohmann::json::parse(listed.out)) {
                if (std::string(window["bundleID"]).starts_with("Vantrel"))
                    windows.push_back(window);
            }
        }
        return windows;
    };
    auto closeAll = [&] {
        for (const auto& window : ours())
            ::kill(std::atoi(std::string(window["id"]).c_str()), SIGTERM);
        // Waits at most ten seconds until none of the benchmark's windows are listed, so the next
        // measurement starts with both applications closed.
        VirtualDesktop::waitUntil([&] { return ours().empty(); }, std::chrono::seconds(10));
    };
    // The count of managed clients before any benchmark window exists. The by-hand wait below
    // compares against this plus three.
    const std::size_t before = desktop.clientList().size();

    // The layout: the three windows at frames of their own.
    {
        const std::string log = (home / "clients.log").string();
        ChildProcess one({"xterm", "-class", "VantrelAlpha", "-T", "one", "-geometry", "60x20+40+60", "-e", "sleep", "600"},
                         environment, log);
        ChildProcess two({"xterm", "-class", "VantrelAlpha", "-T", "two", "-geometry", "70x12+700+80", "-e", "sleep", "600"},
                         environment, log);
        ChildProcess three({"xterm", "-class", "VantrelBeta", "-T", "three", "-geometry", "50x25+300+500", "-e", "sleep", "600"},
                           environment, log);
        // Saving before all three windows are listed would record only part of the layout.
        VirtualDesktop::waitUntil([&] { return ours().size() == 3; });
        if (ctl({"save", "Desk"}).exitCode != 0)
            return 1;
    }
    // After the block, this waits until the layout's windows are gone, so the first round starts
    // with nothing open.
    VirtualDesktop::waitUntil([&] { return ours().empty(); });

    std::vector<double> byHand, launched;
    for (int round = 0; round < rounds; ++round) {
        // The applications' own start: both scripts, until all three windows are managed.
        auto start = Clock::now();
        desktop.launch({(home / "alpha.sh").string()});
        desktop.launch({(home / "beta.sh").string()});
        // Counts managed clients rather than vantrelctl's listing, so the by-hand figure does not
        // depend on the tool being measured. It is bounded at 30 seconds.
        VirtualDesktop::waitUntil([&] { return desktop.clientList().size() == before + 3; },
                                  std::chrono::seconds(30));
        byHand.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The applications are closed before the apply, so `--launch` must start both of them.
        closeAll();

        // Apply with launching: returns once the last window stands in place.
        start = Clock::now();
        const auto applied = ctl({"apply", "Desk", "--launch"});
        // The time is taken when the command returns, which it does only once the last window is
        // placed.
        launched.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The expected output reports 0 windows moved at once, 2 applications started and 3
        // windows placed. Any other text, for example from a window left open, stops the benchmark
        // with exit 1.
        if (applied.out != "Desk: 0ウィンドウを移動、2個のアプリを起動、3ウィンドウを配置\n") {
            std::fprintf(stderr, "unexpected: %s%s", applied.out.c_str(), applied.err.c_str());
            return 1;
        }
        closeAll();
    }
    std::printf("applications' own start, until their 3 windows are managed: median %.0f ms (%d runs)\n",
                median(byHand), rounds);
    std::printf("vantrelctl apply --launch, until the last window is placed: median %.0f ms (%d runs)\n",
                median(launched), rounds);
    return 0;
}
