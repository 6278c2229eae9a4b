// Start-up time, resident memory and idle CPU of the tray application, measured on a private
// Xvfb + Openbox with trayer as the tray host:
//   vantrel_tray_bench [idle seconds, default 60]
// Prints: time from launch to the icon embedded in the tray, resident memory with the panel never
// shown, after it was shown once, and the CPU time used while idle.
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
    VirtualDesktop desktop;
    desktop.createWindow({.wmClass = "Editor", .pid = 6101, .title = "notes.txt", .frame = {60, 80, 700, 500}});

    const PrivateHome home("vantrel-bench");
    home.skipFirstRun();
    const auto env = withVariables(home.environment(desktop.environment()), {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});

    const pid_t tray = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--SetDockType", "true"}, env);
    // Let the tray claim its selection before the application looks for it.
    VirtualDesktop::waitUntil([&] {
        return runProcess({"xdotool", "search", "--onlyvisible", "--class", "trayer"}, env).out.size() > 0;
    });

    const auto launched = Clock::now();
    const pid_t app = spawn({LAYOUT_VANTREL_PATH}, env);
    Geometry icon;
    const bool embedded = VirtualDesktop::waitUntil([&] {
        for (const Geometry& g : visibleAppWindows(env))
            if (g.width > 0 && g.width <= 64) {
                icon = g;
                return true;
            }
        return false;
    }, std::chrono::seconds(20));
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

    runProcess({"xdotool", "mousemove", std::to_string(icon.x + icon.width / 2),
                std::to_string(icon.y + icon.height / 2), "click", "1"}, env);
    const bool opened = VirtualDesktop::waitUntil([&] {
        for (const Geometry& g : visibleAppWindows(env))
            if (g.width == 280)
                return true;
        return false;
    }, std::chrono::seconds(10));
    runProcess({"xdotool", "key", "Escape"}, env);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rssAfterShown = residentKiB(app);

    std::printf("launch to icon embedded: %.0f ms (polled through xdotool, about 10 ms resolution)\n", startupMs);
    std::printf("resident memory, panel never shown: %.1f MB\n", rssNeverShown / 1024.0);
    std::printf("resident memory, after the panel was shown%s: %.1f MB\n", opened ? "" : " (DID NOT OPEN)",
                rssAfterShown / 1024.0);
    std::printf("CPU time over %d s idle: %.2f s\n", idleSeconds,
                static_cast<double>(idleTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)));

    stop(app);
    stop(tray);
    return 0;
}
