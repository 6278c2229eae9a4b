#pragma once

#include "core/common/Rect.h"
#include "core/engine/OutcomeText.h"
#include "platform/common/Session.h"
#include "core/engine/WorkspaceController.h"
#include "core/launch/LaunchingApply.h"
#include "core/records/DisplayInfo.h"
#include "core/store/WorkspaceStore.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {

// What a finished command did, for a host that shows state of its own (the tray app refreshes
// its list and status line from it).
struct CommandEffect {
    // The store's list may differ from before the command (save, rename, delete, shortcut).
    bool storeChanged = false;
    // The status texts the panel shows for this operation, in the order it would show them; the
    // last one is what its status line ends with. Empty when the status line stays as it was.
    std::vector<std::string> statusTexts;
};

// Everything a command runs against. Two implementations: `LocalHost` (vantrelctl with no
// application running: the store file and the X display of this process) and the tray app (the
// same commands inside the running application, on its own store, backend and shortcuts).
//
// All calls happen on the host's main thread. A host that does not wait for the window system (the
// tray application) may start another command while an earlier one's apply is still under way.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    // The workspace list. Commands that only read or rename workspaces need no window system.
    virtual core::WorkspaceStore& store() = 0;

    // The controller over `store()`. Its scope callback must answer `scope()` below, so that a
    // per-command override reaches save and apply.
    virtual core::WorkspaceController& controller() = 0;

    // A fresh listing of every window of every desktop (the backend's `liveWindows()`); empty when
    // no window system is reachable.
    virtual std::vector<core::LiveWindow> liveWindows() = 0;

    // The windows on screen on the current desktop; nothing when the system gives no list.
    virtual std::optional<std::vector<core::OnScreenWindow>> onScreenWindows() = 0;

    // `liveWindows()` and `onScreenWindows()` together, from one reading of the window system
    // where the host can do that.
    struct WindowsOnScreen {
        std::vector<core::LiveWindow> windows;
        std::optional<std::vector<core::OnScreenWindow>> onScreen;
    };
    virtual WindowsOnScreen windowsAndOnScreen() { return {liveWindows(), onScreenWindows()}; }

    // The connected displays, read now.
    virtual std::vector<core::DisplayInfo> displays() = 0;

    // The displays a preview is drawn against; the same as `displays()` unless the host keeps a
    // list of its own.
    virtual std::vector<core::DisplayInfo> previewDisplays() { return displays(); }

    // The persistent "crossDesktopApply" setting.
    virtual bool crossDesktopSetting() const = 0;

    // Whether a display change applies a matching workspace now (the tray app's switch; always on
    // for vantrelctl on its own).
    virtual bool autoApplyEnabled() const { return true; }

    // `apply --launch`, after the windows already open were applied (`movedAtOnce` of them moved):
    // starts the layout's missing applications and places their windows in `scope`, and hands the
    // outcome to `done` once it is known: before returning where the host may wait (vantrelctl on
    // its own), from the event loop in the tray application, whose status line also shows the
    // progress. Nothing when the host cannot start applications.
    using LaunchDone = std::function<void(const std::optional<core::LaunchOutcome>&)>;
    virtual void launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                               LaunchDone done)
    {
        (void)workspace;
        (void)movedAtOnce;
        (void)scope;
        done(std::nullopt);
    }

    // The session's window system when this build cannot work with it (a Wayland compositor
    // without support yet): commands that need windows then say so instead of listing Xwayland's
    // windows alone. Nothing on a supported session.
    virtual std::optional<platform::WindowSystem> unsupportedDesktop() { return std::nullopt; }

    // Why the session's supported window system cannot be worked with, when the host knows more
    // than "no permission" (KWin did not load our script, our D-Bus name is taken). Nothing
    // otherwise.
    virtual std::optional<std::string> windowSystemProblem() { return std::nullopt; }

    // Translates the fixed status texts (identity when null, which keeps the Japanese texts).
    virtual core::OutcomeText::Translate translator() const { return nullptr; }

    // Runs `change`, a command that changes the store, once the host may write it: at once where
    // waiting blocks nobody (vantrelctl on its own, whose store waits for the lock itself), on a
    // later turn of the event loop where another program holds the lock (the tray application).
    virtual void whenStoreWritable(std::function<void()> change) { change(); }

    // Called after every command that changed the store or produced a status text.
    virtual void changed(const CommandEffect& effect) { (void)effect; }

    // Scope for one command: `--all-desktops` / `--current-desktop`. Set by `runCommand` before
    // the command runs and cleared after it.
    void setScopeOverride(std::optional<core::DesktopScope> scope) { scopeOverride_ = scope; }
    std::optional<core::DesktopScope> scopeOverride() const { return scopeOverride_; }

    // The scope in force: the override of the running command, else the setting.
    core::DesktopScope scope() const
    {
        if (scopeOverride_)
            return *scopeOverride_;
        return crossDesktopSetting() ? core::DesktopScope::acrossDesktops
                                     : core::DesktopScope::currentOnly;
    }

private:
    std::optional<core::DesktopScope> scopeOverride_;
};

} // namespace vantrel::cli
