#pragma once

#include "core/common/Rect.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::fakes {

// How a scripted window behaves; the defaults give an ordinary window on the current desktop.
struct ScriptedWindowOptions {
    bool minimized = false;
    bool standard = true;       // false: a dialog, utility or other non-standard window
    bool unreadable = false;    // its frame cannot be read
    bool refusesMove = false;   // keeps its position
    bool refusesResize = false; // keeps its size
    // The smallest size the window takes (its size hints): a smaller target moves it but leaves
    // it off its target.
    double minWidth = 0;
    double minHeight = 0;
    std::optional<int> desktop = std::nullopt; // default: the current desktop when the window is added
};

// A window backend driven by a script instead of a window system, for tests. It keeps the
// promises of the real one:
// - a listing holds the applications in the order they were added and each application's windows
//   in their order; ids are "pid:position", the position counted over all of the application's
//   windows, also those the listing skips (minimized, not standard, unreadable);
// - without the permission, a listing is empty and nothing is moved;
// - `setFrames` moves only windows of the latest listing (pairs of older listings or of filtered-out
//   applications are skipped and counted nowhere); a window counts as moved when its frame changed,
//   as not placed when it does not end at its target (refused, held by its minimum size, closed
//   since the listing, or the window system lost); a moved window takes what it accepts of its
//   target frame and comes onto the current desktop;
// - every call is recorded for assertions.
class ScriptedWindowBackend : public core::WindowBackend {
public:
    using WindowOptions = ScriptedWindowOptions;

    struct Window {
        std::string title;
        core::Rect frame;
        WindowOptions options;
        int desktop = 0;
        int acceptedMoves = 0; // how many moves of this window it took, wholly or in part
        // Maximised and fullscreen as the window system would report them (the desktop is
        // `desktop`); a move sets what its target state names and releases what it does not.
        core::WindowState state;
        // Its place in the stacking order, bottom first, when the window system reports one.
        std::optional<std::uint32_t> stacking;

        bool refusesEverything() const { return options.refusesMove && options.refusesResize; }

    private:
        friend class ScriptedWindowBackend;
        std::uint64_t serial_ = 0;
    };

    class App {
    public:
        // Adds a window at the end of this application's window list and returns it; the reference
        // stays valid until the window or its application is removed.
        Window& addWindow(std::string title, core::Rect frame, WindowOptions options = {});
        // Closes the window: later windows move up one position, as in a real window list.
        void removeWindow(const Window& window);

        Window& window(std::size_t position);
        std::size_t windowCount() const { return windows_.size(); }
        // The id a listing gives the window at `position`, e.g. "412:2".
        std::string idOf(std::size_t position) const;

        std::optional<std::int32_t> pid() const { return pid_; }
        const std::string& bundleID() const { return bundleID_; }
        const std::string& name() const { return name_; }

    private:
        friend class ScriptedWindowBackend;
        App(ScriptedWindowBackend& backend, std::optional<std::int32_t> pid, std::string idPrefix,
            std::string bundleID, std::string name);

        ScriptedWindowBackend* backend_;
        std::optional<std::int32_t> pid_;
        std::string idPrefix_;
        std::string bundleID_;
        std::string name_;
        std::list<Window> windows_;
    };

    enum class PromptResponse {
        ignored,     // the user dismisses the system's request
        grantsLater, // the user grants it: calls after the prompting one answer ready
    };

    enum class CallKind { permission, liveWindows, onScreenWindows, setFrames, restack };

    struct PermissionCall {
        bool prompt = false;
        core::PermissionState result = core::PermissionState::ready;
    };
    struct ListingCall {
        std::optional<core::BundleIdSet> onlyBundleIDs;
        std::vector<core::LiveWindow> result;
    };
    struct OnScreenCall {
        std::optional<std::vector<core::OnScreenWindow>> result;
    };
    struct SetFramesCall {
        std::vector<core::WindowMove> moves;
        core::MoveReport report;
    };
    struct RestackCall {
        std::vector<std::string> bottomToTop;
    };
    using Call = std::variant<PermissionCall, ListingCall, OnScreenCall, SetFramesCall, RestackCall>;

    ScriptedWindowBackend() = default;
    ScriptedWindowBackend(const ScriptedWindowBackend&) = delete;
    ScriptedWindowBackend& operator=(const ScriptedWindowBackend&) = delete;

    // Adds a running application after the ones added before; the reference stays valid until the
    // application is removed.
    App& addApp(std::int32_t pid, std::string bundleID, std::string name);
    // An application whose windows carry ids without a readable process identifier
    // ("<idPrefix>:<position>"), like a client that does not tell its pid. `idPrefix` must not read
    // as a number.
    App& addAppWithoutPid(std::string idPrefix, std::string bundleID, std::string name);
    // The application quits: its windows disappear.
    void removeApp(const App& app);
    App* app(std::int32_t pid);

    // The window that a listing made now would give `id`; null when there is none.
    Window* findWindow(const std::string& id);

    // Permission.
    void setPermission(core::PermissionState state) { permission_ = state; }
    void setPromptResponse(PromptResponse response) { promptResponse_ = response; }
    int promptsShown() const { return promptsShown_; }

    // Desktops: windows on another desktop are listed but not on screen.
    void setCurrentDesktop(int desktop) { currentDesktop_ = desktop; }
    int currentDesktop() const { return currentDesktop_; }
    // When unavailable, `onScreenWindows()` gives nothing, as when the system gives no list.
    void setOnScreenListAvailable(bool available) { onScreenAvailable_ = available; }
    // Listings carry each window's desktop, maximised and fullscreen state, as on X11; a move
    // whose target state names a desktop puts the window there instead of on the current one
    // (without, every move brings a window onto the current desktop).
    void setReportsStates(bool reports) { reportsStates_ = reports; }

    // The listed windows of the current desktop whose application has a pid, in listing order;
    // nothing when made unavailable. The engine pairs listed windows with these by pid and frame, so
    // a window on another desktop with the frame of a visible window of the same application counts
    // as visible, as it would on a real desktop: give such windows distinct frames.
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows();
    // `onScreenWindows()` as the callback the engine and the controller take.
    core::OnScreenProvider onScreenProvider();

    // WindowBackend
    core::PermissionState permission(bool prompt) override;
    using core::WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>& onlyBundleIDs) override;
    core::MoveReport setFrames(const std::vector<core::WindowMove>& moves) override;
    // Like `setFrames`, or, with deferred moves, kept until `completeMoves` (as a window system
    // that answers from the event loop later).
    void setFramesAsync(const std::vector<core::WindowMove>& moves, core::MovesDone done) override;
    // Puts the windows above all others in this order (windows of older listings are skipped).
    void restack(const std::vector<std::string>& bottomToTop) override;

    // The window system goes away (an X server that ended): from now on nothing is listed or
    // moved, and every batch of moves reports the loss.
    void loseWindowSystem() { lost_ = true; }

    // Asynchronous moves wait for `completeMoves` instead of finishing within the call.
    void setDeferredMoves(bool deferred) { deferMoves_ = deferred; }
    std::size_t movesInFlight() const { return inFlight_.size(); }
    // Carries out the oldest batch in flight and reports its count; false when there is none.
    bool completeMoves();

    // Record of calls, oldest first: every call, the kinds in call order, and each kind's calls.
    const std::vector<Call>& calls() const { return calls_; }
    const std::vector<CallKind>& callKinds() const { return callKinds_; }
    const std::vector<PermissionCall>& permissionCalls() const { return permissionCalls_; }
    const std::vector<ListingCall>& listings() const { return listings_; }
    const std::vector<OnScreenCall>& onScreenCalls() const { return onScreenCalls_; }
    const std::vector<SetFramesCall>& setFramesCalls() const { return setFramesCalls_; }
    const std::vector<RestackCall>& restackCalls() const { return restackCalls_; }
    // Total of windows counted as moved over every `setFrames` call.
    std::int64_t totalMoved() const { return totalMoved_; }
    void clearCalls();

private:
    std::uint64_t nextSerial_ = 1;
    std::list<App> apps_;
    std::map<std::string, std::uint64_t> cache_; // id of the latest listing -> window serial
    core::PermissionState permission_ = core::PermissionState::ready;
    PromptResponse promptResponse_ = PromptResponse::ignored;
    int promptsShown_ = 0;
    int currentDesktop_ = 0;
    bool onScreenAvailable_ = true;
    std::vector<Call> calls_;
    std::vector<CallKind> callKinds_;
    std::vector<PermissionCall> permissionCalls_;
    std::vector<ListingCall> listings_;
    std::vector<OnScreenCall> onScreenCalls_;
    std::vector<SetFramesCall> setFramesCalls_;
    std::vector<RestackCall> restackCalls_;
    bool reportsStates_ = false;
    std::int64_t totalMoved_ = 0;
    bool deferMoves_ = false;
    bool lost_ = false;
    std::deque<std::pair<std::vector<core::WindowMove>, core::MovesDone>> inFlight_;

    template <typename T>
    void record(CallKind kind, std::vector<T>& ofKind, T call);
    Window* windowBySerial(std::uint64_t serial);
    static bool isListable(const Window& window);
};

} // namespace vantrel::fakes
