#include "cli/LocalHost.h"

#include "cli/ProgramModule.h"
#include "cli/SettingsFile.h"
#include "cli/modules/ModuleInterface.h"
#include "cli/WaitingQueue.h"
#include "core/shortcuts/HotKeyManager.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11KeyGrabs.h"
#include "platform/x11/X11WindowBackend.h"
#include "platform/x11/X11WindowWatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace vantrel::cli {
namespace {

// Stands in for the window system when no X display can be opened: no permission, no windows.
class NoWindowSystem : public core::WindowBackend {
public:
    core::PermissionState permission(bool) override { return core::PermissionState::needsAccessibility; }
    using WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>&) override { return {}; }
    core::MoveReport setFrames(const std::vector<core::WindowMove>&) override { return {.windowSystemLost = true}; }
};

// Shortcut presses are never delivered to a process that ends after one command.
class DiscardingQueue : public core::MainQueue {
public:
    void post(Work) override {}
    Cancel postAfter(double, Work) override
    {
        return [] {};
    }
};

// Without a display no shortcut can be grabbed or refused; the assignment is only stored.
class NoKeyGrabs : public core::HotKeyRegistering {
public:
    std::vector<std::string> registerBindings(const core::HotKeyBindings&) override { return {}; }
    void unregisterAll() override {}
};

// The desktop's launcher from its module, loaded at the first start: an apply that finds every
// application running needs no GIO.
class LauncherOnFirstStart : public core::AppLauncher {
public:
    explicit LauncherOnFirstStart(const x11::Connection& connection)
        : connection_(connection)
    {
    }

    core::LaunchResult launch(const std::string& applicationId) override
    {
        if (unavailable_)
            return core::LaunchResult::failed;
        if (!launcher_) {
            std::string error;
            auto* create = programModuleFunction<modules::NewLauncherFunction>(
                modules::launcher, modules::newLauncherFunction, error);
            if (!create) {
                std::fprintf(stderr, "vantrelctl: applications cannot be started: %s\n", error.c_str());
                unavailable_ = true;
                return core::LaunchResult::failed;
            }
            launcher_.reset(create(connection_.isOpen() ? connection_.raw() : nullptr, connection_.root()));
        }
        return launcher_->launch(applicationId);
    }

private:
    const x11::Connection& connection_;
    std::unique_ptr<core::AppLauncher> launcher_;
    bool unavailable_ = false;
};

} // namespace

struct LocalHost::Impl {
    explicit Impl(Locations locations)
        : locations(std::move(locations))
    {
    }

    // The X side, opened on first need; null when no display can be opened.
    struct WindowSystem;
    WindowSystem* openWindowSystem();

    Locations locations;
    std::unique_ptr<core::WorkspaceStore> store;
    bool windowSystemTried = false;
    std::unique_ptr<WindowSystem> windowSystem;
    NoWindowSystem noWindows;
    NoKeyGrabs noKeyGrabs;
    std::unique_ptr<core::WorkspaceController> controller;
};

LocalHost::LocalHost()
    : LocalHost(Locations{std::nullopt, SettingsFile::defaultLocation(), std::nullopt})
{
}

LocalHost::LocalHost(Locations locations)
    : d_(std::make_unique<Impl>(std::move(locations)))
{
}

core::WorkspaceStore& LocalHost::store()
{
    if (!d_->store) {
        d_->store = d_->locations.storeFile ? std::make_unique<core::WorkspaceStore>(*d_->locations.storeFile)
                                          : std::make_unique<core::WorkspaceStore>();
    }
    return *d_->store;
}

bool LocalHost::crossDesktopSetting() const
{
    return d_->locations.settingsFile && SettingsFile::generalBool(*d_->locations.settingsFile, "crossDesktopApply");
}

// The X side: one connection and the platform objects over it.
struct LocalHost::Impl::WindowSystem {
    explicit WindowSystem(std::unique_ptr<x11::Connection> opened)
        : connection(std::move(opened))
        , backend(std::make_unique<x11::X11WindowBackend>(*connection))
        , desktop(*connection)
        , displays(*connection)
        , grabs(*connection)
        , hotKeys(grabs, queue)
    {
    }

    std::unique_ptr<x11::Connection> connection;
    std::unique_ptr<x11::X11WindowBackend> backend;
    x11::CurrentDesktop desktop;
    x11::RandrDisplaySource displays;
    x11::X11KeyGrabs grabs;
    DiscardingQueue queue;
    // Declared last: it releases its grabs before the grab system goes.
    core::HotKeyManager hotKeys;
};

// Defined where the X side is complete. The controller goes first, then the X side, whose
// shortcut manager releases its grabs while the connection is still open.
LocalHost::~LocalHost() = default;

LocalHost::Impl::WindowSystem* LocalHost::Impl::openWindowSystem()
{
    if (!windowSystemTried) {
        windowSystemTried = true;
        auto connection = std::make_unique<x11::Connection>(locations.display.value_or(std::string()));
        if (connection->isOpen())
            windowSystem = std::make_unique<WindowSystem>(std::move(connection));
    }
    return windowSystem.get();
}

core::WorkspaceController& LocalHost::controller()
{
    if (!d_->controller) {
        Impl::WindowSystem* x = d_->openWindowSystem();
        core::WindowBackend& backend = x ? *x->backend : static_cast<core::WindowBackend&>(d_->noWindows);
        core::HotKeyRegistering& hotKeys =
            x ? static_cast<core::HotKeyRegistering&>(x->hotKeys) : d_->noKeyGrabs;
        // Not yet known: the first save or apply asks the backend whether a window manager is there.
        d_->controller = std::make_unique<core::WorkspaceController>(
            store(), backend, hotKeys, [this] { return scope(); },
            core::PermissionState::needsAccessibility, [this] { return displays(); },
            [this] { return onScreenOfListing(); });
    }
    return *d_->controller;
}

// A save or an apply asks for the on-screen list right after its listing: the listing's own
// reading answers, so every window is read once per command.
std::optional<std::vector<core::OnScreenWindow>> LocalHost::onScreenOfListing()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (!x)
        return std::nullopt;
    if (auto onScreen = x->backend->takeOnScreenOfLatestListing())
        return onScreen;
    return x->desktop.onScreenWindows();
}

std::vector<core::LiveWindow> LocalHost::liveWindows()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    return x ? x->backend->liveWindows() : std::vector<core::LiveWindow>{};
}

std::optional<std::vector<core::OnScreenWindow>> LocalHost::onScreenWindows()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    return x ? x->desktop.onScreenWindows() : std::nullopt;
}

CommandHost::WindowsOnScreen LocalHost::windowsAndOnScreen()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (!x)
        return {};
    auto snapshot = x->backend->snapshot();
    return {std::move(snapshot.windows), std::move(snapshot.onScreen)};
}

std::vector<core::DisplayInfo> LocalHost::displays()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    return x ? x->displays.currentDisplays() : std::vector<core::DisplayInfo>{};
}

void LocalHost::launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                              LaunchDone done)
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (!x)
        return done(std::nullopt);
    LauncherOnFirstStart launcher(*x->connection);
    WaitingQueue queue;
    // The windows are looked at when the X events say something changed, as in the tray app.
    x11::X11WindowWatch watch(*x->connection, queue);
    core::LaunchingApply launching(
        *x->backend, launcher, queue, [scope] { return scope; }, [this] { return displays(); },
        [this] { return onScreenWindows(); });
    launching.watchWindowsWith(&watch);
    std::optional<core::LaunchOutcome> outcome;
    launching.start(workspace, movedAtOnce, nullptr, [&](const core::LaunchOutcome& o) { outcome = o; });
    x11::Connection& connection = *x->connection;
    queue.runUntil([&] { return outcome.has_value(); },
                   [&connection](WaitingQueue::Clock::time_point until) {
                       const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - WaitingQueue::Clock::now());
                       if (connection.waitForEvent(static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 1000))))
                           connection.dispatchPendingEvents();
                   });
    done(outcome);
}

const x11::Connection* LocalHost::connection()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    return x ? x->connection.get() : nullptr;
}

} // namespace vantrel::cli
