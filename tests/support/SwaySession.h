#pragma once

#include "tests/e2e/RunProcess.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

// A private headless sway session for one test process: sway on two virtual outputs
// (WLR_BACKENDS=headless, pixman renderer, no input devices) with Xwayland, and GTK test windows
// of both kinds on request; windows titled "Float …" open floating. sway refuses to run as root:
// under root, sway and its clients run as an unprivileged user (found, or created as a system
// user), in a runtime folder that belongs to that user. Everything is removed at the end; every
// wait is bounded polling. The config binds Super+Return itself, as a user's config would.
//
//   SwaySession session;                    // throws std::runtime_error when it cannot start
//   session.enter();                        // this process talks to it (SWAYSOCK, WAYLAND_DISPLAY…)
//   session.openWindow(SwaySession::Kind::waylandGtk, "Float notes");
class SwaySession {
public:
    enum class Kind {
        waylandGtk,  // a GTK 3 window on Wayland (GDK_BACKEND=wayland)
        xwaylandGtk, // a GTK 3 window through Xwayland (GDK_BACKEND=x11)
    };

    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Environment entries for programs of the session: SWAYSOCK, WAYLAND_DISPLAY, Xwayland's
    // DISPLAY, XDG_RUNTIME_DIR, XDG_SESSION_TYPE=wayland, and the inherited rest.
    const std::vector<std::string>& environment() const { return environment_; }
    // Sets the same variables in this process (for tests that use the backend in process).
    void enter() const;

    // Starts a window of `kind` titled `title`, as the session's user. Tests wait for it through
    // the listing.
    void openWindow(Kind kind, const std::string& title);
    // Starts a program of the session as the session's user, its GTK windows of `kind`; it ends
    // with the session (a bench's many windows from one process, …).
    void startProgram(Kind kind, const std::vector<std::string>& argv);

    // `swaymsg` with the given arguments against this sway (as the test's own user).
    ProcessResult swaymsg(const std::vector<std::string>& arguments) const;
    // A program of the session run to its end as the session's user (wtype, …).
    ProcessResult runAsUser(const std::vector<std::string>& argv) const;

    const std::filesystem::path& runtimeFolder() const { return runtime_; }
    const std::string& socket() const { return socket_; }

private:
    void start();
    void stop();
    // `argv` run as the session's user.
    std::vector<std::string> asUser(std::vector<std::string> argv) const;

    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool switchUser_ = false;
    std::filesystem::path runtime_;
    std::string socket_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> sway_;
    std::vector<std::unique_ptr<ChildProcess>> windows_;
};

} // namespace vantrel::testing
