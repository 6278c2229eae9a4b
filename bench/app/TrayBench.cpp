// Start-up time, resident memory, idle CPU and quitting of the tray application, measured on a
// private Xvfb + Openbox with trayer as the tray host:
//   vantrel_tray_bench [idle seconds, default 60] [openings, default 200] [applies, default 100]
// Prints: time from launch to the icon embedded in the tray; resident memory with the panel never
// shown, after 100 applies, while the panel is shown, after 200 openings and closings, and a
// minute after the panel closed (its scene is released after the default delay); the CPU time
// used while idle; the time to open the panel the first time and again after its release; and
// the time from the quit shortcut to the icon gone and to the end.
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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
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

// One line of /proc/PID/status, in KiB.
long statusKiB(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// The resident size, and what of it is anonymous memory (heap, stacks) and pages of mapped files
// (libraries, fonts, caches).
struct Resident {
    long total = -1;
    long anonymous = -1;
    long file = -1;
};

Resident resident(pid_t pid)
{
    return {statusKiB(pid, "VmRSS"), statusKiB(pid, "RssAnon"), statusKiB(pid, "RssFile")};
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
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 200;
    const int applies = argc > 3 ? std::atoi(argv[3]) : 100;
    // The goal is met a minute after the panel closed, with the default release delay.
    constexpr int afterCloseSeconds = 60;
    VirtualDesktop desktop;
    desktop.createWindow({.wmClass = "Editor", .pid = 6101, .title = "notes.txt", .frame = {60, 80, 700, 500}});
    desktop.createWindow({.wmClass = "Term", .pid = 6102, .title = "~", .frame = {900, 300, 640, 400}});

    const PrivateHome home("vantrel-bench");
    home.skipFirstRun();
    // Qt's own switches given to the bench (QT_*, QSG_*, QV4_*, QML_*) reach the application, so
    // that one can be measured without a rebuild.
    std::map<std::string, std::string> variables{{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        const auto equals = entry.find('=');
        // The bench's display is its own.
        if (equals == std::string_view::npos || entry.starts_with("QT_QPA_"))
            continue;
        for (const std::string_view prefix : {"QT_", "QSG_", "QV4_", "QML_"})
            if (entry.starts_with(prefix))
                variables.emplace(std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)));
    }
    const auto env = withVariables(home.environment(desktop.environment()), variables);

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
    const Resident neverShown = resident(app);
    const long long ticksBefore = cpuTicks(app);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long long idleTicks = cpuTicks(app) - ticksBefore;

    // Applying a layout many times must not add up; before the panel was built, so that nothing
    // of the panel's comes or goes meanwhile.
    runProcess({VANTRELCTL_PATH, "save", "Bench"}, env);
    const Resident beforeApplies = resident(app);
    int applied = 0;
    for (int i = 0; i < applies; ++i) {
        // Each apply has something to move.
        runProcess({"xdotool", "search", "--class", "Editor", "windowmove", std::to_string(100 + i % 7 * 20), "120"}, env);
        applied += runProcess({VANTRELCTL_PATH, "apply", "Bench"}, env).exitCode == 0 ? 1 : 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Resident afterApplies = resident(app);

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
    int failedOpenings = 0;
    const auto timedOpening = [&](bool& opened) {
        const auto clicked = Clock::now();
        const bool now = openPanel();
        failedOpenings += now ? 0 : 1;
        opened = now && opened;
        return std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
    };

    bool allOpened = true;
    const double firstOpeningMs = timedOpening(allOpened);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Resident shown = resident(app);
    allOpened = closePanel() && allOpened;

    // Opening and closing the panel many times must not add up.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Resident beforeCycles = resident(app);
    for (int i = 0; i < cycles; ++i) {
        const bool opened = openPanel();
        failedOpenings += opened ? 0 : 1;
        allOpened = opened && closePanel() && allOpened;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Resident afterCycles = resident(app);

    // A minute after the panel closed its scene was released and the memory given back.
    std::this_thread::sleep_for(std::chrono::seconds(afterCloseSeconds));
    const Resident released = resident(app);

    // The next opening builds the scene again, from pages that may have to be read back.
    const double reopeningMs = timedOpening(allOpened);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Resident shownAgain = resident(app);

    // The quit shortcut in the open panel: until the icon is gone, and until the process ended.
    const auto quitAt = Clock::now();
    runProcess({"xdotool", "key", "ctrl+q"}, env);
    VirtualDesktop::waitUntil([&] { return !findIcon().has_value(); }, std::chrono::seconds(10));
    const double iconGoneMs = std::chrono::duration<double, std::milli>(Clock::now() - quitAt).count();
    VirtualDesktop::waitUntil([&] { return waitpid(app, nullptr, WNOHANG) == app; }, std::chrono::seconds(10));
    const double endedMs = std::chrono::duration<double, std::milli>(Clock::now() - quitAt).count();
    app = -1;

    const auto mb = [](long kib) { return kib / 1024.0; };
    const auto parts = [&](const Resident& r) {
        static char text[96];
        std::snprintf(text, sizeof text, "%.1f MB (anonymous %.1f, files %.1f)", mb(r.total), mb(r.anonymous), mb(r.file));
        return text;
    };
    std::printf("launch to icon embedded: %.0f ms (polled through xdotool, about 10 ms resolution)\n", startupMs);
    std::printf("resident memory, panel never shown: %s\n", parts(neverShown));
    std::printf("resident memory, %d applies (%d answered ok): %.1f -> %.1f MB (%+.1f MB)\n", applies, applied,
                mb(beforeApplies.total), mb(afterApplies.total), mb(afterApplies.total - beforeApplies.total));
    std::printf("resident memory, panel shown: %s\n", parts(shown));
    std::printf("resident memory, %d openings and closings: %.1f -> %.1f MB (%+.1f MB)\n", cycles,
                mb(beforeCycles.total), mb(afterCycles.total), mb(afterCycles.total - beforeCycles.total));
    std::printf("resident memory, %d s after the panel closed: %s\n", afterCloseSeconds, parts(released));
    std::printf("resident memory, panel shown again: %s\n", parts(shownAgain));
    std::printf("click to panel shown: first %.0f ms, after its scene was released %.0f ms (polled)\n",
                firstOpeningMs, reopeningMs);
    if (!allOpened)
        std::printf("SOME OPENINGS OR CLOSINGS FAILED: %d of %d clicks did not show the panel within 10 s\n",
                    failedOpenings, cycles + 2);
    std::printf("CPU time over %d s idle: %.2f s\n", idleSeconds,
                static_cast<double>(idleTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    std::printf("quit shortcut to icon gone: %.0f ms, to the process ended: %.0f ms (polled, about 10 ms resolution)\n",
                iconGoneMs, endedMs);

    stop(tray);
    return 0;
}
