// Start-up time, resident memory, idle CPU and quitting of the tray application, measured on a
// private Xvfb + Openbox with trayer as the tray host:
//   vantrel_tray_bench [idle seconds, default 60]
// Prints: time from launch to the icon embedded in the tray; resident memory with the panel never
// shown, while it is shown, after 200 openings and closings, after 100 applies, and once the
// closed panel's scene was released (the bench shortens the delay through the settings); the CPU
// time used while idle; and the time from the quit shortcut to the icon gone and to the end.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantrel::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const auto& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        execvpe(args[0], args.data(), env.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// User + system CPU time of the process, in clock ticks.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = content.rfind(')');
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

using Geometry = WindowGeometry;

std::vector<Geometry> visibleAppWindows(const std::vector<std::string>& env)
{
    return visibleWindowsOfClass("layout-vantrel", env);
}

} // namespace

int main(int argc, char* argv[])
{
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    // The closed panel's scene goes this long after it closed (the setting panelReleaseSeconds).
    constexpr int releaseSeconds = 5;
    VirtualDesktop desktop;
    desktop.createWindow({.wmClass = "Editor", .pid = 6101, .title = "notes.txt", .frame = {60, 80, 700, 500}});
    desktop.createWindow({.wmClass = "Term", .pid = 6102, .title = "~", .frame = {900, 300, 640, 400}});

    const PrivateHome home("vantrel-bench");
    home.skipFirstRun();
    std::ofstream(home / "config/Vantrel/Vantrel.conf", std::ios::app) << "panelReleaseSeconds=" << releaseSeconds << "\n";
    const auto env = withVariables(home.environment(desktop.environment()), {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});

    const pid_t tray = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--SetDockType", "true"}, env);
    // Let the tray claim its selection before the application looks for it.
    VirtualDesktop::waitUntil([&] {
        return runProcess({"xdotool", "search", "--onlyvisible", "--class", "trayer"}, env).out.size() > 0;
    });

    const auto launched = Clock::now();
    pid_t app = spawn({LAYOUT_VANTREL_PATH}, env);
    const auto findIcon = [&] {
        for (const Geometry& g : visibleAppWindows(env))
            if (g.width > 0 && g.width <= 64)
                return std::optional<Geometry>(g);
        return std::optional<Geometry>();
    };
    std::optional<Geometry> icon;
    const bool embedded = VirtualDesktop::waitUntil([&] { return (icon = findIcon()).has_value(); },
                                                    std::chrono::seconds(20));
    const double startupMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
    if (!embedded) {
        std::fprintf(stderr, "the icon was not embedded\n");
        stop(app);
        stop(tray);
        return 1;
    }

    // Settle, then read memory with the panel never shown and the CPU used while idle.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rssNeverShown = residentKiB(app);
    const long long ticksBefore = cpuTicks(app);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long long idleTicks = cpuTicks(app) - ticksBefore;

    const auto panelShown = [&] {
        for (const Geometry& g : visibleAppWindows(env))
            if (g.width == 280)
                return true;
        return false;
    };
    // The tray may have settled the icon's place since it was first seen: read it again per click.
    const auto openPanel = [&] {
        if (const auto current = findIcon())
            icon = current;
        runProcess({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
                    std::to_string(icon->y + icon->height / 2), "click", "1"}, env);
        return VirtualDesktop::waitUntil(panelShown, std::chrono::seconds(10));
    };
    const auto closePanel = [&] {
        runProcess({"xdotool", "key", "Escape"}, env);
        return VirtualDesktop::waitUntil([&] { return !panelShown(); }, std::chrono::seconds(10));
    };

    bool allOpened = openPanel();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rssShown = residentKiB(app);
    allOpened = closePanel() && allOpened;

    // Opening and closing the panel many times, and applying a layout many times, must not add up.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long rssBeforeCycles = residentKiB(app);
    constexpr int cycles = 200;
    for (int i = 0; i < cycles; ++i)
        allOpened = openPanel() && closePanel() && allOpened;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long rssAfterCycles = residentKiB(app);

    runProcess({VANTRELCTL_PATH, "save", "Bench"}, env);
    const long rssBeforeApplies = residentKiB(app);
    constexpr int applies = 100;
    int applied = 0;
    for (int i = 0; i < applies; ++i) {
        // Each apply has something to move.
        runProcess({"xdotool", "search", "--class", "Editor", "windowmove", std::to_string(100 + i % 7 * 20), "120"}, env);
        applied += runProcess({VANTRELCTL_PATH, "apply", "Bench"}, env).exitCode == 0 ? 1 : 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long rssAfterApplies = residentKiB(app);

    // The closed panel's scene is released after the delay.
    std::this_thread::sleep_for(std::chrono::seconds(releaseSeconds + 5));
    const long rssReleased = residentKiB(app);

    // The quit shortcut in the open panel: until the icon is gone, and until the process ended.
    allOpened = openPanel() && allOpened;
    const auto quitAt = Clock::now();
    runProcess({"xdotool", "key", "ctrl+q"}, env);
    VirtualDesktop::waitUntil([&] { return !findIcon().has_value(); }, std::chrono::seconds(10));
    const double iconGoneMs = std::chrono::duration<double, std::milli>(Clock::now() - quitAt).count();
    VirtualDesktop::waitUntil([&] { return waitpid(app, nullptr, WNOHANG) == app; }, std::chrono::seconds(10));
    const double endedMs = std::chrono::duration<double, std::milli>(Clock::now() - quitAt).count();
    app = -1;

    const auto mb = [](long kib) { return kib / 1024.0; };
    std::printf("launch to icon embedded: %.0f ms (polled through xdotool, about 10 ms resolution)\n", startupMs);
    std::printf("resident memory, panel never shown: %.1f MB\n", mb(rssNeverShown));
    std::printf("resident memory, panel shown%s: %.1f MB\n", allOpened ? "" : " (SOME OPENINGS FAILED)", mb(rssShown));
    std::printf("resident memory, %d openings and closings: %.1f -> %.1f MB (%+.1f MB)\n", cycles,
                mb(rssBeforeCycles), mb(rssAfterCycles), mb(rssAfterCycles - rssBeforeCycles));
    std::printf("resident memory, %d applies (%d answered ok): %.1f -> %.1f MB (%+.1f MB)\n", applies, applied,
                mb(rssBeforeApplies), mb(rssAfterApplies), mb(rssAfterApplies - rssBeforeApplies));
    std::printf("resident memory, %d s after the panel closed (scene released after %d s): %.1f MB\n",
                releaseSeconds + 5, releaseSeconds, mb(rssReleased));
    std::printf("CPU time over %d s idle: %.2f s\n", idleSeconds,
                static_cast<double>(idleTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    std::printf("quit shortcut to icon gone: %.0f ms, to the process ended: %.0f ms (polled, about 10 ms resolution)\n",
                iconGoneMs, endedMs);

    stop(tray);
    return 0;
}
