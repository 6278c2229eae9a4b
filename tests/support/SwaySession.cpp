/*
 * Starts a headless sway session for tests and removes it again. start() first settles who runs
 * it: under root an unprivileged user, looked up or created, reached through setpriv in asUser;
 * otherwise the caller. It then builds a private runtime folder holding a sway config, launches
 * sway, and waits until both sway's IPC socket and the Xwayland display file that the config
 * writes have appeared. From these it builds the environment that every program of the session
 * gets. The constructor calls stop() when start() throws, so a half-built session is cleared the
 * same way the destructor clears a finished one.
 */
#include "tests/support/SwaySession.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This process's environment without the session's own variables, which come from the session,
// never from the test's caller.
std::vector<std::string> inherited()
{
    // The caller's own display, bus, runtime folder and sway socket variables are dropped, so a
    // program of the session never reaches the desktop the tests were started from.
    return environmentWithout({
        "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
        "XDG_SESSION_TYPE", "SWAYSOCK", "I3SOCK", "QT_QPA_PLATFORM"});
}

// The unprivileged user the session runs as under root.
constexpr const char* sessionUser = "vantrel-sway";

// The first entry of `folder` whose name starts with `prefix` and does not end with `suffix`.
std::string entryStartingWith(const fs::path& folder, const std::string& prefix, const std::string& notSuffix = {})
{
    // With the error_code overload, a folder that cannot be opened gives no entries and so an
    // empty result instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // rfind with start position 0 matches only at the front, so this is a starts-with test.
        if (name.rfind(prefix, 0) != 0)
            continue;
        // With notSuffix ".lock", "wayland-1.lock" is skipped and "wayland-1" is returned; which
        // entry counts as first follows the directory iterator's order.
        if (!notSuffix.empty() && name.size() >= notSuffix.size()
            && name.compare(name.size() - notSuffix.size(), notSuffix.size(), notSuffix) == 0)
            continue;
        return entry.path().string();
    }
    return {};
}

} // namespace

SwaySession::SwaySession()
{
    try {
        // A throw from start() leaves a partly built session; stop() clears it before the
        // exception goes on to the caller.
        start();
    } catch (...) {
        stop();
        throw;
    }
}

SwaySession::~SwaySession()
{
    stop();
}

std::vector<std::string> SwaySession::asUser(std::vector<std::string> argv) const
{
    if (!switchUser_)
        return argv;
    // setpriv switches the real and effective user and group to the session's user and sets that
    // user's supplementary groups, then executes the wrapped argv.
    std::vector<std::string> wrapped{"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                     "--init-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

void SwaySession::start()
{
    // Only an effective root needs another user; when the lookup fails, useradd makes a system
    // user with no home and a nologin shell, and the lookup is tried once more.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(sessionUser);
        if (!user) {
            runProcess({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", sessionUser},
                       inherited());
            user = ::getpwnam(sessionUser);
        }
        if (!user)
            throw std::runtime_error(std::string("no unprivileged user to run sway as (useradd ") + sessionUser + " failed)");
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        switchUser_ = true;
    } else {
        uid_ = ::getuid();
        gid_ = ::getgid();
    }

    std::string pattern = (fs::temp_directory_path() / "vantrel-sway-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern's own buffer is handed to it
    // and then copied into runtime_.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    runtime_ = pattern;
    fs::create_directories(runtime_ / "home" / ".config");
    // Xwayland puts its socket here; other tests' X servers may already have made it.
    ::mkdir("/tmp/.X11-unix", 01777);
    ::chmod("/tmp/.X11-unix", 01777);

    const fs::path config = runtime_ / "config";
    const fs::path announced = runtime_ / "display";
    {
        // The config's last line writes Xwayland's DISPLAY to a temporary name and then renames
        // it, so the file "display" never shows up half written; the wait below looks for it.
        std::ofstream file(config);
        // sway tells Xwayland's display to programs it starts; windows titled "Float …" float.
        file << "xwayland enable\n"
             << "focus_follows_mouse no\n"
             << "set $mod Mod4\n"
             << "bindsym $mod+Return nop a-user-binding\n"
             << "for_window [title=\"^Float \"] floating enable\n"
             << "exec sh -c 'printf %s \"$DISPLAY\" > " << (runtime_ / "display.tmp").string() << " && mv "
             << (runtime_ / "display.tmp").string() << " " << announced.string() << "'\n";
    }
    // Everything under the folder, and the folder itself, goes to the session's user so sway can
    // write its socket and log; the 0700 mode afterwards keeps the runtime folder private to its
    // owner.
    if (switchUser_) {
        for (const auto& entry : fs::recursive_directory_iterator(runtime_))
            (void)::chown(entry.path().c_str(), uid_, gid_);
        (void)::chown(runtime_.c_str(), uid_, gid_);
    }
    ::chmod(runtime_.c_str(), 0700);

    // HOME and XDG_CONFIG_HOME point inside the runtime folder, so no user configuration outside
    // it is read.
    const std::vector<std::string> base = withVariables(inherited(), {{"XDG_RUNTIME_DIR", runtime_.string()},
                                                                      {"HOME", (runtime_ / "home").string()},
                                                                      {"XDG_CONFIG_HOME", (runtime_ / "home" / ".config").string()}});
    // wlroots runs with a headless backend that has two outputs, the pixman software renderer and
    // no input devices.
    const auto swayEnvironment = withVariables(base, {{"WLR_BACKENDS", "headless"},
                                                      {"WLR_HEADLESS_OUTPUTS", "2"},
                                                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                      {"WLR_RENDERER", "pixman"}});
    sway_ = std::make_unique<ChildProcess>(asUser({"sway", "-c", config.string()}), swayEnvironment,
                                           (runtime_ / "sway.log").string());
    // Waits up to 30 s for the IPC socket and the display file together, stopping early if sway
    // exits; the second running() check tells an exit apart from a successful start, and the first
    // 2000 characters of sway's log go into the error.
    if (!pollUntil([&] { return (!entryStartingWith(runtime_, "sway-ipc.").empty() && fs::exists(announced)) || !sway_->running(); },
                 std::chrono::seconds(30))
        || !sway_->running())
        throw std::runtime_error("sway did not start (scripts/setup installs sway): "
                                 + readFile(runtime_ / "sway.log").substr(0, 2000));
    socket_ = entryStartingWith(runtime_, "sway-ipc.");
    // WAYLAND_DISPLAY takes only the socket's name, which clients resolve inside XDG_RUNTIME_DIR;
    // the ".lock" file next to it is skipped.
    const std::string wayland = fs::path(entryStartingWith(runtime_, "wayland-", ".lock")).filename().string();
    environment_ = withVariables(base, {{"SWAYSOCK", socket_},
                                        {"WAYLAND_DISPLAY", wayland},
                                        {"DISPLAY", readFile(announced)},
                                        {"XDG_SESSION_TYPE", "wayland"}});
    // A socket on disk does not yet mean sway answers, so get_version is retried for up to 10 s.
    if (!pollUntil([&] { return swaymsg({"-t", "get_version"}).exitCode == 0; }, std::chrono::seconds(10)))
        throw std::runtime_error("sway does not answer on " + socket_);
}

void SwaySession::stop()
{
    // Windows go before sway, and the folder last; runtime_ is empty when mkdtemp never succeeded,
    // so nothing is removed then.
    windows_.clear();
    sway_.reset();
    std::error_code ignored;
    if (!runtime_.empty())
        fs::remove_all(runtime_, ignored);
}

void SwaySession::enter() const
{
    // Each entry has the form NAME=value and is split at its first '=', so a value that contains
    // '=' stays whole.
    for (const std::string& entry : environment_) {
        const auto equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

void SwaySession::openWindow(Kind kind, const std::string& title)
{
    // The GTK test window program is run by python3 with the title and a size of 420 by 300.
    startProgram(kind, {"/usr/bin/python3", VANTREL_GTK_WINDOW, title, "420", "300"});
}

void SwaySession::startProgram(Kind kind, const std::vector<std::string>& argv)
{
    // Each program gets its own log, numbered by how many programs were started before it:
    // window-0.log, window-1.log and so on.
    const std::string log = (runtime_ / ("window-" + std::to_string(windows_.size()) + ".log")).string();
    // Only waylandGtk selects GDK_BACKEND=wayland; every other kind gets x11 and so goes through
    // Xwayland.
    const auto environment = withVariables(environment_, {{"GDK_BACKEND", kind == Kind::waylandGtk ? "wayland" : "x11"}});
    windows_.push_back(std::make_unique<ChildProcess>(asUser(argv), environment, log));
}

ProcessResult SwaySession::runAsUser(const std::vector<std::string>& argv) const
{
    return runProcess(asUser(argv), environment_);
}

ProcessResult SwaySession::swaymsg(const std::vector<std::string>& arguments) const
{
    // Unlike runAsUser, this is not wrapped by asUser: swaymsg runs as the test's own user and
    // reaches sway through the socket path given with -s.
    std::vector<std::string> argv{"swaymsg", "-s", socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv, environment_);
}

} // namespace vantrel::testing
