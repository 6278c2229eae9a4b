#pragma once

#include "tests/e2e/RunProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

// A private headless GNOME Shell session for one test process: GNOME Shell on two virtual
// monitors of 1280×800 with Xwayland, on a session bus of its own and a second dbus-daemon
// standing in for the system bus, with our extension (as laid out in the build folder) installed
// in a data folder of its own and enabled before the shell starts. `allowedPrograms` are the
// programs the extension lets drive it (besides the installation's own). GTK test windows of
// both kinds on request. Everything is removed at the end; every wait is bounded polling.
//
//   GnomeSession session({"/proc/self/exe"});  // throws std::runtime_error when it cannot start
//   session.enter();                           // this process talks to it
//   session.openWindow(GnomeSession::Kind::waylandGtk, "Notes");
class GnomeSession {
public:
    enum class Kind {
        waylandGtk,  // a GTK 3 window on Wayland (GDK_BACKEND=wayland)
        xwaylandGtk, // a GTK 3 window through Xwayland (GDK_BACKEND=x11)
    };

    explicit GnomeSession(const std::vector<std::filesystem::path>& allowedPrograms);
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // Environment entries for programs of the session: the buses, WAYLAND_DISPLAY, Xwayland's
    // DISPLAY and XAUTHORITY, XDG_RUNTIME_DIR, XDG_DATA_DIRS with the extension, HOME.
    const std::vector<std::string>& environment() const { return environment_; }
    void enter() const;

    void openWindow(Kind kind, const std::string& title);

    // A program run to its end in the session (gnome-extensions, wmctrl, gdbus …).
    ProcessResult run(const std::vector<std::string>& argv) const;

    // Ends GNOME Shell and starts it again on the same buses (its clients go with it); waits for
    // our extension's object as at the start.
    void restartShell();

    // What GNOME Shell wrote so far (its JavaScript errors among it).
    std::string shellLog() const;

    // The extension's folder as the shell loads it.
    const std::filesystem::path& extensionFolder() const { return extension_; }
    const std::filesystem::path& runtimeFolder() const { return runtime_; }

private:
    void start(const std::vector<std::filesystem::path>& allowedPrograms);
    void startShell(const std::vector<std::string>& base);
    void stop();

    std::filesystem::path runtime_;
    std::filesystem::path extension_;
    std::vector<std::string> environment_;
    std::vector<std::string> base_;
    std::unique_ptr<ChildProcess> systemBus_;
    std::unique_ptr<ChildProcess> sessionBus_;
    std::unique_ptr<ChildProcess> shell_;
    std::vector<std::unique_ptr<ChildProcess>> windows_;
};

} // namespace vantrel::testing
