#pragma once

#include "tests/e2e/RunProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

// A private headless KDE Plasma Wayland session for one test process: its own session bus
// (dbus-daemon), KWin (`kwin_wayland --virtual --xwayland --output-count 2 --no-lockscreen`, run
// from a private copy of the binary: a copy drops the file capability a container cannot grant)
// with Xwayland, and test windows of three kinds on request. Everything lives in a private
// runtime folder removed at the end. Every wait is bounded polling; nothing sleeps blindly.
//
//   KWinSession session;                        // throws std::runtime_error when it cannot start
//   session.enter();                            // this process talks to it (bus, WAYLAND_DISPLAY…)
//   session.openWindow(KWinSession::Kind::waylandGtk, "Notes");
class KWinSession {
public:
    enum class Kind {
        waylandGtk,  // a GTK 3 window on Wayland (GDK_BACKEND=wayland)
        xwaylandGtk, // a GTK 3 window through Xwayland (GDK_BACKEND=x11)
        xterm,       // xterm, through Xwayland
    };

    KWinSession();
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    // Environment entries for programs of the session: its bus, WAYLAND_DISPLAY, Xwayland's
    // DISPLAY and XAUTHORITY, XDG_RUNTIME_DIR, and the inherited rest.
    const std::vector<std::string>& environment() const { return environment_; }
    // Sets the same variables in this process (for tests that use the backend in process).
    void enter() const;

    // Starts a window of `kind` titled `title`. A GTK window maximises itself on SIGUSR1,
    // minimises itself on SIGUSR2 and goes fullscreen on SIGHUP. Tests wait for it through the
    // listing. `appId`, where given, is the application's own (else the test window program's).
    void openWindow(Kind kind, const std::string& title, const std::string& appId = {});

    // A call to KWin's scripting object (loadScript, unloadScript…) with string arguments, through
    // dbus-send; true when it answered.
    bool callScripting(const std::string& method, const std::vector<std::string>& arguments) const;

    // Ends KWin (and with it Xwayland and the session's windows) and starts a new one on the same
    // Wayland socket and bus, as a restart of KWin during a session does.
    void restartKWin();

    // Presses keys as a keyboard of the session would (KWin's fake input): Linux key codes, down
    // in order and up in reverse ({125, 42, 2} is Super+Shift+1). True once KWin has taken them.
    bool pressKeys(const std::vector<int>& keyCodes) const;

    // Changes KWin's outputs as the display settings do, with kscreen-doctor: `operation` is one
    // of its own, e.g. "output.Virtual-1.disable". True when it was carried out.
    bool changeOutputs(const std::string& operation) const;

    // Adds a virtual desktop named `name` as the second one, as the desktop settings do; true
    // when KWin took it.
    bool createDesktop(const std::string& name) const;

    // Starts KDE's activity manager on the session's bus (the first time) and adds an activity
    // named `name`: its identifier, or empty when that failed. The current activity stays.
    std::string addActivity(const std::string& name);

    const std::filesystem::path& runtimeFolder() const { return runtime_; }

private:
    void start();
    void startKWin();
    // Ends what was started and removes the folder; also when the start failed halfway.
    void stop();

    std::filesystem::path runtime_;
    std::vector<std::string> base_;
    std::string kwinProgram_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> kwin_;
    std::unique_ptr<ChildProcess> activities_;
    std::vector<std::unique_ptr<ChildProcess>> windows_;
};

} // namespace vantrel::testing
