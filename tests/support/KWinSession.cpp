/*
 * Runs a private headless KWin Wayland session with Xwayland and two virtual outputs on a session
 * bus of its own, all inside a fresh temporary folder. The constructor's start() prepares the
 * folder, a desktop entry for the fake-keys helper, a copy of kwin_wayland and the bus, and stores
 * base_ and kwinProgram_. startKWin() uses both to launch KWin, learn Xwayland's display and
 * authority, and wait until KWin answers on the bus. The resulting environment_ is what windows,
 * key presses and every D-Bus helper run with. restartKWin() reruns startKWin() on the same bus,
 * and stop() releases children in reverse order and removes the folder.
 */
#include "tests/support/KWinSession.h"

#include <sys/stat.h>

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
    // XDG_DATA_DIRS is not removed here, so it passes through from the caller.
    return environmentWithout({
        "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
        "XDG_SESSION_TYPE", "SWAYSOCK", "QT_QPA_PLATFORM"});
}

// The Wayland socket always takes this fixed name inside the private runtime folder, so a client
// only needs XDG_RUNTIME_DIR to reach it.
const std::string waylandName = "wayland-vantrel";

// Text without a newline is returned whole.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

// A throwing constructor skips the destructor, so stop() releases whatever start() had already
// launched and removes the folder before rethrowing.
KWinSession::KWinSession()
{
    try {
        start();
    } catch (...) {
        stop();
        throw;
    }
}

void KWinSession::start()
{
    std::string pattern = (fs::temp_directory_path() / "vantrel-kwin-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    // Set only after mkdtemp succeeded, so stop() removes nothing on that failure.
    runtime_ = pattern;
    fs::create_directories(runtime_ / "home" / ".config");
    // KWin lets a program use its fake input only when a desktop entry of that program names the
    // protocol; KWin reads the entries of the session's data folders.
    fs::create_directories(runtime_ / "home" / ".local" / "share" / "applications");
    {
        // This folder is the one XDG_DATA_HOME points to below, and the entry's Exec names the
        // helper that pressKeys() runs.
        std::ofstream entry(runtime_ / "home" / ".local" / "share" / "applications" / "vantrel-fake-keys.desktop");
        entry << "[Desktop Entry]\nType=Application\nName=Test key presses\nNoDisplay=true\nExec=" << VANTREL_FAKE_KEYS
              << "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
    }
    // Xwayland puts its socket here; other tests' X servers may already have made it.
    ::mkdir("/tmp/.X11-unix", 01777);
    ::chmod("/tmp/.X11-unix", 01777);

    const std::string kwinProgram = (runtime_ / "kwin_wayland").string();
    std::error_code copyError;
    // The copy, not /usr/bin/kwin_wayland, is what startKWin() launches. Any copy error, including
    // a missing source, ends start() with this message.
    fs::copy_file("/usr/bin/kwin_wayland", kwinProgram, copyError);
    if (copyError)
        throw std::runtime_error("kwin_wayland is not installed (scripts/setup installs kwin-wayland)");

    const std::string busAddress = "unix:path=" + (runtime_ / "bus").string();
    std::vector<std::string> base = withVariables(inherited(), {{"XDG_RUNTIME_DIR", runtime_.string()},
                                                                {"DBUS_SESSION_BUS_ADDRESS", busAddress},
                                                                {"HOME", (runtime_ / "home").string()},
                                                                {"XDG_CONFIG_HOME", (runtime_ / "home" / ".config").string()},
                                                                {"XDG_DATA_HOME", (runtime_ / "home" / ".local" / "share").string()}});
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=" + busAddress}, base,
        (runtime_ / "bus.log").string());
    // Waits at most 10 seconds for the bus socket before anything uses the address.
    if (!pollUntil([&] { return fs::exists(runtime_ / "bus"); }, std::chrono::seconds(10)))
        throw std::runtime_error("the session bus did not start");

    // Stored so that startKWin() can run again from restartKWin() with the same environment and
    // program.
    base_ = base;
    kwinProgram_ = kwinProgram;
    startKWin();
}

void KWinSession::startKWin()
{
    const auto& base = base_;
    const std::string& kwinProgram = kwinProgram_;
    // KWin starts the given program once Xwayland is ready, with the session's variables: it
    // tells us Xwayland's display and authority.
    const fs::path announced = runtime_ / "session";
    // The script writes DISPLAY and XAUTHORITY, one per line, to session.tmp and then renames it,
    // so "session" appears only once it is complete and the polling never reads half a file.
    const fs::path announce = runtime_ / "announce";
    {
        std::ofstream script(announce);
        script << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > '" << (runtime_ / "session.tmp").string()
               << "' && mv '" << (runtime_ / "session.tmp").string() << "' '" << announced.string() << "'\n";
    }
    // Replaces the default permissions with owner read, write and execute, which KWin needs to run
    // the script.
    fs::permissions(announce, fs::perms::owner_all);
    std::error_code ignored;
    // Removing an announcement left by an earlier KWin makes the wait below see only the new one.
    fs::remove(announced, ignored);
    kwin_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kwinProgram, "--virtual", "--xwayland", "--output-count", "2", "--no-lockscreen",
                                 "--socket", waylandName, announce.string()},
        base, (runtime_ / "kwin.log").string());
    // A KWin that exits ends the polling early. The existence check then separates that from
    // success.
    if (!pollUntil([&] { return fs::exists(announced) || !kwin_->running(); }, std::chrono::seconds(60)) || !fs::exists(announced))
        throw std::runtime_error("KWin did not start: " + readFile(runtime_ / "kwin.log").substr(0, 2000));
    const std::string text = readFile(announced);
    const std::string display = firstLine(text);
    // The second line of the announcement is the authority file.
    const std::string authority = firstLine(text.substr(text.find('\n') + 1));
    environment_ = withVariables(base, {{"WAYLAND_DISPLAY", waylandName},
                                        {"DISPLAY", display},
                                        {"XAUTHORITY", authority},
                                        {"XDG_SESSION_TYPE", "wayland"}});
    // KWin is usable only once it owns org.kde.KWin. The Ping is retried for at most 30 seconds.
    if (!pollUntil([&] { return runProcess({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin",
                                          "org.freedesktop.DBus.Peer.Ping"},
                                         environment_)
                                  .exitCode
                           == 0; },
                 std::chrono::seconds(30)))
        throw std::runtime_error("KWin is not on its session bus");
}

KWinSession::~KWinSession()
{
    stop();
}

void KWinSession::stop()
{
    // Released in reverse order of start: windows, activity manager, KWin, bus. Empty pointers
    // reset to nothing, so a partly started session is handled too.
    windows_.clear();
    activities_.reset();
    kwin_.reset();
    bus_.reset();
    std::error_code ignored;
    if (!runtime_.empty())
        fs::remove_all(runtime_, ignored);
}

// Each entry of environment_ overwrites the same variable in this process.
void KWinSession::enter() const
{
    for (const std::string& entry : environment_) {
        const auto equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    ::unsetenv("SWAYSOCK");
}

void KWinSession::openWindow(Kind kind, const std::string& title, const std::string& appId)
{
    const std::string log = (runtime_ / ("window-" + std::to_string(windows_.size()) + ".log")).string();
    // xterm runs with environment_ itself and gets no GDK_BACKEND. The appId becomes its X class
    // only when given.
    if (kind == Kind::xterm) {
        std::vector<std::string> argv{"xterm", "-T", title};
        if (!appId.empty())
            argv.insert(argv.end(), {"-class", appId});
        windows_.push_back(std::make_unique<ChildProcess>(argv, environment_, log));
        return;
    }
    // Any GTK kind other than waylandGtk runs through Xwayland.
    const auto environment = withVariables(environment_, {{"GDK_BACKEND", kind == Kind::waylandGtk ? "wayland" : "x11"}});
    std::vector<std::string> argv{"/usr/bin/python3", VANTREL_KWIN_GTK_WINDOW, title, "420", "300"};
    if (!appId.empty())
        argv.push_back(appId);
    windows_.push_back(std::make_unique<ChildProcess>(argv, environment, log));
}

// Every argument is sent as a D-Bus string. Success means only that dbus-send exited with 0.
bool KWinSession::callScripting(const std::string& method, const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv{"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                                  "org.kde.kwin.Scripting." + method};
    for (const std::string& argument : arguments)
        argv.push_back("string:" + argument);
    return runProcess(argv, environment_).exitCode == 0;
}

// The session bus and the activity manager stay running.
void KWinSession::restartKWin()
{
    // KWin's end takes Xwayland and every window with it.
    windows_.clear();
    kwin_.reset();
    startKWin();
}

// The codes are passed in decimal. True means the helper exited with 0, which it does once KWin
// has taken every key.
bool KWinSession::pressKeys(const std::vector<int>& keyCodes) const
{
    std::vector<std::string> argv{VANTREL_FAKE_KEYS};
    for (int code : keyCodes)
        argv.push_back(std::to_string(code));
    return runProcess(argv, environment_).exitCode == 0;
}

bool KWinSession::createDesktop(const std::string& name) const
{
    return runProcess({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/VirtualDesktopManager",
                       "org.kde.KWin.VirtualDesktopManager.createDesktop", "uint32:1", "string:" + name},
                      environment_)
               .exitCode
        == 0;
}

// Returns the new activity's identifier, or an empty string when the daemon does not answer within
// 20 seconds or the call fails.
std::string KWinSession::addActivity(const std::string& name)
{
    const std::vector<std::string> call{"dbus-send", "--session", "--print-reply", "--dest=org.kde.ActivityManager",
                                        "/ActivityManager/Activities"};
    auto ask = [&](const std::vector<std::string>& method) {
        std::vector<std::string> argv = call;
        argv.insert(argv.end(), method.begin(), method.end());
        return runProcess(argv, environment_);
    };
    // The activity manager starts only once, on the first call, and later calls reuse it.
    if (!activities_) {
        activities_ = std::make_unique<ChildProcess>(std::vector<std::string>{VANTREL_KACTIVITYMANAGERD},
                                                     withVariables(environment_, {{"QT_QPA_PLATFORM", "offscreen"}}),
                                                     (runtime_ / "activities.log").string());
        if (!pollUntil([&] { return ask({"org.kde.ActivityManager.Activities.CurrentActivity"}).exitCode == 0; },
                       std::chrono::seconds(20)))
            return {};
    }
    const auto added = ask({"org.kde.ActivityManager.Activities.AddActivity", "string:" + name});
    // The reply's last line: string "<identifier>"
    const auto open = added.out.rfind("string \"");
    if (added.exitCode != 0 || open == std::string::npos)
        return {};
    // 8 is the length of the prefix string plus its opening quote, so start points at "abc" and
    // the substring ends at the closing quote.
    const auto start = open + 8;
    return added.out.substr(start, added.out.find('"', start) - start);
}

bool KWinSession::changeOutputs(const std::string& operation) const
{
    // kscreen-doctor reaches KWin through KScreen's backend, which the bus starts on demand: it
    // must be started into this session.
    const auto environment = withVariables(environment_, {{"QT_QPA_PLATFORM", "wayland"}});
    // Copies these variables into the bus's activation environment, so the backend the bus starts
    // later connects to this session's Wayland socket. If this step fails, kscreen-doctor is not
    // run.
    if (runProcess({"dbus-update-activation-environment", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"},
                   environment)
            .exitCode != 0)
        return false;
    return runProcess({"kscreen-doctor", operation}, environment).exitCode == 0;
}

} // namespace vantrel::testing
