/*
 * Builds and tears down a private headless GNOME Shell session in a fresh temporary folder. The
 * constructor runs start(), which makes the folder, copies the extension and the list of allowed
 * programs, starts two dbus-daemons, enables the extension through gsettings and then calls
 * startShell(). If anything in that chain throws, stop() runs before the exception propagates.
 * startShell() waits for the extension's D-Bus object, then writes WAYLAND_DISPLAY, DISPLAY and
 * XAUTHORITY, read from the runtime folder and the shell's log, into environment_, which enter(),
 * run() and openWindow() all use. base_ keeps the environment without those display variables, so
 * restartShell() can start a fresh shell on the same buses.
 */
#include "tests/support/GnomeSession.h"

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
    // The names removed here are all set again below from the session's own folder and buses, so
    // nothing of the caller's desktop leaks into the shell or its clients.
    return environmentWithout({
        "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS",
        "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "SWAYSOCK", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
        "XDG_DATA_HOME", "HOME", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP"});
}

constexpr const char* extensionUuid = "layout-vantrel@layoutvantrel.org";

// Returns the full path of the first entry, in directory order, whose file name begins with
// prefix, or an empty string when none matches or the folder cannot be read.
std::string entryStartingWith(const fs::path& folder, const std::string& prefix)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // rfind at position 0 only checks whether the name starts with prefix.
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            return entry.path().string();
    }
    return {};
}

// Xwayland's display from the shell's log ("Using public X11 display :1, …").
std::string xDisplayIn(const std::string& log)
{
    const std::string marker = "Using public X11 display ";
    // Returns an empty string when the shell has not logged the line, and DISPLAY is then set
    // empty.
    const auto at = log.find(marker);
    if (at == std::string::npos)
        return {};
    const auto start = at + marker.size();
    // Takes the text up to the first comma, space or newline: "display :1, …" gives ":1". With no
    // such character it takes the rest of the log.
    return log.substr(start, log.find_first_of(", \n", start) - start);
}

} // namespace

GnomeSession::GnomeSession(const std::vector<fs::path>& allowedPrograms)
{
    // A throwing constructor never runs the destructor, so stop() must release whatever start()
    // had already launched and remove the folder before rethrowing.
    try {
        start(allowedPrograms);
    } catch (...) {
        stop();
        throw;
    }
}

GnomeSession::~GnomeSession()
{
    stop();
}

void GnomeSession::start(const std::vector<fs::path>& allowedPrograms)
{
    std::string pattern = (fs::temp_directory_path() / "vantrel-gnome-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer with the name it created.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    // runtime_ is set only after the folder exists, so stop() removes nothing when mkdtemp failed.
    runtime_ = pattern;
    ::chmod(runtime_.c_str(), 0700);
    const fs::path home = runtime_ / "home";
    const fs::path data = runtime_ / "data";
    extension_ = data / "gnome-shell" / "extensions" / extensionUuid;
    fs::create_directories(home / ".config");
    fs::create_directories(extension_.parent_path());
    // Xwayland puts its socket here; other tests' X servers may already have made it.
    ::mkdir("/tmp/.X11-unix", 01777);
    ::chmod("/tmp/.X11-unix", 01777);

    // The extension as the build laid it out, and the programs it lets drive it.
    fs::copy(VANTREL_GNOME_EXTENSION_DIR, extension_, fs::copy_options::recursive);
    {
        // Each allowed program is written as its canonical path, one per line. fs::canonical
        // throws if a program does not exist.
        std::ofstream programs(extension_ / "programs");
        for (const fs::path& program : allowedPrograms)
            programs << fs::canonical(program).string() << "\n";
    }

    const fs::path systemBusConfig = runtime_ / "system-bus.conf";
    const std::string systemBus = "unix:path=" + (runtime_ / "system_bus_socket").string();
    {
        std::ofstream config(systemBusConfig);
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               << "<busconfig><type>system</type><listen>" << systemBus << "</listen><auth>EXTERNAL</auth>"
               << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               << "</busconfig>\n";
    }
    // Both bus sockets live inside the runtime folder, so they are removed with it and never clash
    // with another session.
    const std::string sessionBus = "unix:path=" + (runtime_ / "bus").string();
    const std::vector<std::string> base = withVariables(
        inherited(), {{"XDG_RUNTIME_DIR", runtime_.string()},
                      {"HOME", home.string()},
                      {"XDG_CONFIG_HOME", (home / ".config").string()},
                      {"XDG_DATA_HOME", (home / ".local/share").string()},
                      {"XDG_DATA_DIRS", data.string() + ":/usr/local/share:/usr/share"},
                      {"DBUS_SESSION_BUS_ADDRESS", sessionBus},
                      {"DBUS_SYSTEM_BUS_ADDRESS", systemBus}});
    systemBus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + systemBusConfig.string()},
        base, (runtime_ / "system-bus.log").string());
    sessionBus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + sessionBus},
        base, (runtime_ / "session-bus.log").string());
    // Both daemons must have made their sockets before gsettings or the shell can use them. This
    // waits at most 10 seconds.
    if (!pollUntil([&] { return fs::exists(runtime_ / "bus") && fs::exists(runtime_ / "system_bus_socket"); },
                 std::chrono::seconds(10)))
        throw std::runtime_error("the private buses did not start");
    // environment_ is needed already here: run() below uses it, so gsettings reaches the private
    // session bus before any shell exists.
    environment_ = base;

    // Our extension enabled before the shell reads its settings.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"enabled-extensions", std::string("['") + extensionUuid + "']"}, {"disable-user-extensions", "false"}}) {
        const ProcessResult set = run({"gsettings", "set", "org.gnome.shell", key, value});
        if (set.exitCode != 0)
            throw std::runtime_error("gsettings set org.gnome.shell " + key + " failed: " + set.err);
    }

    // Kept for restartShell(), which must start from the environment without the display variables
    // of the shell that ended.
    base_ = base;
    startShell(base);
}

void GnomeSession::startShell(const std::vector<std::string>& base)
{
    const fs::path log = runtime_ / "gnome-shell.log";
    // Each new shell logs to the same file path, so the log read after a restart is the new
    // shell's.
    shell_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1280x800",
                                 "--virtual-monitor", "1280x800"},
        withVariables(base, {{"XDG_SESSION_TYPE", "wayland"}}), log.string());
    // Ready when the extension's object is there (introspection answers any caller).
    const bool ready = pollUntil(
        [&] {
            // A shell that has exited stops the polling at once. The check below then tells this
            // apart from success.
            if (!shell_->running())
                return true;
            const ProcessResult introspected = runProcess({"gdbus", "introspect", "--session", "--dest", "org.gnome.Shell",
                                                           "--object-path", "/org/layoutvantrel/GnomeShell"}, base);
            return introspected.exitCode == 0 && introspected.out.find("org.layoutvantrel.GnomeShell") != std::string::npos;
        },
        std::chrono::seconds(60));
    // At most 3000 characters of the log go into the message.
    if (!ready || !shell_->running())
        throw std::runtime_error("GNOME Shell did not start with our extension (scripts/setup installs gnome-shell): "
                                 + readFile(log).substr(0, 3000));
    // The runtime folder may hold both "wayland-0" and "wayland-0.lock". Cutting at ".lock" gives
    // "wayland-0" for either, and a name without ".lock" stays whole.
    const std::string wayland = fs::path(entryStartingWith(runtime_, "wayland-")).filename().string();
    const std::string xDisplay = xDisplayIn(readFile(log));
    const std::string xauthority = entryStartingWith(runtime_, ".mutter-Xwaylandauth.");
    environment_ = withVariables(base, {{"WAYLAND_DISPLAY", wayland.substr(0, wayland.find(".lock"))},
                                        {"DISPLAY", xDisplay},
                                        {"XAUTHORITY", xauthority},
                                        {"XDG_SESSION_TYPE", "wayland"},
                                        {"XDG_CURRENT_DESKTOP", "GNOME"}});
}

std::string GnomeSession::shellLog() const
{
    // Reads the whole file on every call, so repeated calls see everything logged since the shell
    // started.
    return readFile(runtime_ / "gnome-shell.log");
}

void GnomeSession::restartShell()
{
    // The windows are released before the shell they belong to, as in stop().
    windows_.clear();
    shell_.reset();
    startShell(base_);
}

void GnomeSession::stop()
{
    // Children are released in the reverse order of their start: windows, shell, session bus,
    // system bus. Resetting an empty pointer does nothing, so this also works on a session that
    // started only partly.
    windows_.clear();
    shell_.reset();
    sessionBus_.reset();
    systemBus_.reset();
    std::error_code ignored;
    // Errors while removing the folder are ignored, so stop() never throws from the destructor.
    if (!runtime_.empty())
        fs::remove_all(runtime_, ignored);
}

void GnomeSession::enter() const
{
    // Each entry overwrites the variable in this process. Variables the session dropped from
    // inherited() stay set in the process as they were.
    for (const std::string& entry : environment_) {
        const auto equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

void GnomeSession::openWindow(Kind kind, const std::string& title)
{
    // The index is the count before the push, so the first window logs to window-0.log.
    const std::string log = (runtime_ / ("window-" + std::to_string(windows_.size()) + ".log")).string();
    // Any kind other than waylandGtk runs through Xwayland.
    const auto environment = withVariables(environment_, {{"GDK_BACKEND", kind == Kind::waylandGtk ? "wayland" : "x11"}});
    windows_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", VANTREL_GTK_WINDOW, title, "420", "300"}, environment, log));
}

ProcessResult GnomeSession::run(const std::vector<std::string>& argv) const
{
    return runProcess(argv, environment_);
}

} // namespace vantrel::testing
