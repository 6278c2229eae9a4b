#include "cli/LocalHost.h"

#include "cli/ProgramModule.h"
#include "cli/Sentence.h"
#include "cli/SettingsFile.h"
#include "cli/UndoFile.h"
#include "cli/modules/ModuleInterface.h"
#include "cli/WaitingQueue.h"
#include "core/shortcuts/HotKeyManager.h"
#include "platform/common/NoWindowSystem.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/MutterDisplays.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "platform/wayland/kwin/KdeOutputDevices.h"
#include "platform/sway/SwayOutputs.h"
#include "platform/sway/SwayWindowBackend.h"
#include "platform/sway/SwayWindowWatch.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11KeyGrabs.h"
#include "platform/x11/X11WindowBackend.h"
#include "platform/x11/X11WindowWatch.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace vantrel::cli {
namespace {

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
    LauncherOnFirstStart(const x11::Connection& connection, core::OutcomeText::Translate translate)
        : connection_(connection)
        , translate_(translate)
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
                std::fprintf(stderr, "vantrelctl: %s\n",
                             sentence(translate_, QT_TRANSLATE_NOOP("vantrel", "アプリを起動できません: %1"), error).c_str());
                unavailable_ = true;
                return core::LaunchResult::failed;
            }
            launcher_.reset(create(connection_.isOpen() ? connection_.raw() : nullptr, connection_.root()));
        }
        return launcher_->launch(applicationId);
    }

private:
    const x11::Connection& connection_;
    core::OutcomeText::Translate translate_;
    std::unique_ptr<core::AppLauncher> launcher_;
    bool unavailable_ = false;
};

} // namespace

struct LocalHost::Impl {
    explicit Impl(Locations locations)
        : locations(std::move(locations))
    {
    }

    // The X side, opened on first need; null when no display can be opened (or on Wayland).
    struct WindowSystem;
    WindowSystem* openWindowSystem();
    // KDE Plasma's or GNOME's Wayland side, opened on first need instead of the X side on such a
    // session.
    struct CompositorSystem;
    CompositorSystem* compositorSystem();
    // sway's side, over its IPC socket, instead of the X side on such a session.
    struct SwaySystem;
    SwaySystem* swaySystem();

    Locations locations;
    std::unique_ptr<core::WorkspaceStore> store;
    bool windowSystemTried = false;
    // The session's window system when this build cannot work with it.
    std::optional<platform::WindowSystem> unsupported;
    // Why KDE Plasma's Wayland session cannot be worked with, when it cannot.
    std::string kwinProblem;
    std::unique_ptr<WindowSystem> windowSystem;
    std::unique_ptr<CompositorSystem> compositor;
    std::unique_ptr<SwaySystem> sway;
    platform::NoWindowBackend noWindows;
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

// Xwayland, for starting applications with startup notification: opened when first needed, since
// a listing or an apply on a Wayland session has no use for it.
class XwaylandConnection {
public:
    x11::Connection& get()
    {
        if (!connection_)
            connection_ = std::make_unique<x11::Connection>();
        return *connection_;
    }

private:
    std::unique_ptr<x11::Connection> connection_;
};

// The Wayland side where a piece of ours inside the compositor lists and places the windows. On
// KDE Plasma a short-lived copy of our KWin script, loaded under a name of its own, answers on
// this process's bus connection, and the displays are KWin's output devices; on GNOME our Shell
// extension answers, and the displays are Mutter's.
struct LocalHost::Impl::CompositorSystem {
    // KDE Plasma.
    explicit CompositorSystem(const std::filesystem::path& script)
    {
        auto kwinChannel = std::make_unique<kwin::ScriptChannel>(script, kwin::ScriptChannel::Role::command, queue);
        kwinChannel->open(); // when it fails, the channel tells why (windowSystemProblem)
        channel = std::move(kwinChannel);
        auto devices = std::make_unique<kwin::KdeOutputDevices>();
        if (devices->isOpen())
            outputs = std::move(devices);
        finish();
    }
    // GNOME.
    CompositorSystem()
    {
        auto extension = std::make_unique<gnome::GnomeShellChannel>(queue);
        extension->open(); // when it fails, the channel tells why (windowSystemProblem)
        channel = std::move(extension);
        auto mutter = std::make_unique<gnome::MutterDisplays>();
        if (mutter->isOpen())
            outputs = std::move(mutter);
        finish();
    }

    void finish()
    {
        backend = std::make_unique<platform::ChannelWindowBackend>(*channel, false);
        if (outputs)
            displays = outputs.get();
        else if (xwayland.get().isOpen())
            displays = (xwaylandDisplays = std::make_unique<x11::RandrDisplaySource>(xwayland.get())).get();
    }

    WaitingQueue queue;
    std::unique_ptr<platform::CompositorChannel> channel;
    std::unique_ptr<platform::ChannelWindowBackend> backend;
    XwaylandConnection xwayland;
    // The compositor's own displays; without them, Xwayland's RandR, which mirrors its outputs.
    std::unique_ptr<core::DisplaySource> outputs;
    std::unique_ptr<x11::RandrDisplaySource> xwaylandDisplays;
    core::DisplaySource* displays = nullptr;
};

// The Wayland side on sway: the IPC socket for windows and outputs; Xwayland for starting
// applications with startup notification.
struct LocalHost::Impl::SwaySystem {
    SwaySystem()
        : backend(ipc)
        , outputs(ipc)
    {
        ipc.open(); // when it fails, the connection tells why (windowSystemProblem)
    }

    sway::SwayIpc ipc;
    sway::SwayWindowBackend backend;
    sway::SwayOutputs outputs;
    XwaylandConnection xwayland;
    WaitingQueue queue;
};

LocalHost::Impl::SwaySystem* LocalHost::Impl::swaySystem()
{
    openWindowSystem();
    return sway.get();
}

// Defined where the X side is complete. The controller goes first, then the X side, whose
// shortcut manager releases its grabs while the connection is still open.
LocalHost::~LocalHost() = default;

LocalHost::Impl::CompositorSystem* LocalHost::Impl::compositorSystem()
{
    openWindowSystem();
    return compositor.get();
}

LocalHost::Impl::WindowSystem* LocalHost::Impl::openWindowSystem()
{
    if (!windowSystemTried) {
        windowSystemTried = true;
        // A display given by the caller is an X display; otherwise the session decides. On a
        // Wayland desktop we cannot work with, Xwayland's windows alone would be a half listing.
        const platform::WindowSystem system =
            locations.display ? platform::WindowSystem::x11 : platform::currentWindowSystem();
        if (system == platform::WindowSystem::kwin) {
            if (const auto script = kwin::shippedScript())
                compositor = std::make_unique<CompositorSystem>(*script);
            else
                kwinProblem = QT_TRANSLATE_NOOP("vantrel", "このインストールには KWin のスクリプトがありません");
            return nullptr;
        }
        if (system == platform::WindowSystem::gnomeShell) {
            compositor = std::make_unique<CompositorSystem>();
            return nullptr;
        }
        if (system == platform::WindowSystem::sway) {
            sway = std::make_unique<SwaySystem>();
            return nullptr;
        }
        if (system != platform::WindowSystem::x11) {
            unsupported = system;
            return nullptr;
        }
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
        Impl::CompositorSystem* k = d_->compositorSystem();
        Impl::SwaySystem* s = d_->swaySystem();
        core::WindowBackend& backend = x ? *x->backend
            : k                          ? static_cast<core::WindowBackend&>(*k->backend)
            : s                          ? static_cast<core::WindowBackend&>(s->backend)
                                         : static_cast<core::WindowBackend&>(d_->noWindows);
        core::HotKeyRegistering& hotKeys =
            x ? static_cast<core::HotKeyRegistering&>(x->hotKeys) : d_->noKeyGrabs;
        // Not yet known: the first save or apply asks the backend whether a window manager is there.
        d_->controller = std::make_unique<core::WorkspaceController>(
            store(), backend, hotKeys, [this] { return scope(); },
            core::PermissionState::needsAccessibility, [this] { return displays(); },
            [this] { return onScreenOfListing(); });
        // The last apply of an earlier run can be undone by this one: the record lives in a
        // private runtime file between runs.
        if (const auto file = UndoFile::location()) {
            d_->controller->setUndoRecord(UndoFile::read(*file));
            d_->controller->onUndoRecordChanged = [file = *file](const std::optional<core::ApplyUndoRecord>& record) {
                UndoFile::write(file, record);
            };
        }
    }
    return *d_->controller;
}

// A save or an apply asks for the on-screen list right after its listing: the listing's own
// reading answers, so every window is read once per command.
std::optional<std::vector<core::OnScreenWindow>> LocalHost::onScreenOfListing()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem()) {
        if (auto onScreen = k->backend->takeOnScreenOfLatestListing())
            return onScreen;
        return k->backend->onScreenWindows();
    }
    if (Impl::SwaySystem* s = d_->swaySystem()) {
        if (auto onScreen = s->backend.takeOnScreenOfLatestListing())
            return onScreen;
        return s->backend.onScreenWindows();
    }
    if (!x)
        return std::nullopt;
    if (auto onScreen = x->backend->takeOnScreenOfLatestListing())
        return onScreen;
    return x->desktop.onScreenWindows();
}

std::vector<core::LiveWindow> LocalHost::liveWindows()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem())
        return k->backend->liveWindows();
    if (Impl::SwaySystem* s = d_->swaySystem())
        return s->backend.liveWindows();
    return x ? x->backend->liveWindows() : std::vector<core::LiveWindow>{};
}

std::optional<std::vector<core::OnScreenWindow>> LocalHost::onScreenWindows()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem())
        return k->backend->onScreenWindows();
    if (Impl::SwaySystem* s = d_->swaySystem())
        return s->backend.onScreenWindows();
    return x ? x->desktop.onScreenWindows() : std::nullopt;
}

CommandHost::WindowsOnScreen LocalHost::windowsAndOnScreen()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem()) {
        auto snapshot = k->backend->snapshot();
        if (!snapshot)
            return {};
        return {std::move(snapshot->windows), std::move(snapshot->onScreen)};
    }
    if (Impl::SwaySystem* s = d_->swaySystem()) {
        auto snapshot = s->backend.snapshot();
        if (!snapshot)
            return {};
        return {std::move(snapshot->windows), std::move(snapshot->onScreen)};
    }
    if (!x)
        return {};
    auto snapshot = x->backend->snapshot();
    return {std::move(snapshot.windows), std::move(snapshot.onScreen)};
}

std::vector<core::DisplayInfo> LocalHost::displays()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem())
        return k->displays ? k->displays->currentDisplays() : std::vector<core::DisplayInfo>{};
    if (Impl::SwaySystem* s = d_->swaySystem())
        return s->outputs.currentDisplays();
    return x ? x->displays.currentDisplays() : std::vector<core::DisplayInfo>{};
}

void LocalHost::launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                              LaunchDone done)
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem()) {
        // Started applications' windows are looked at when the script reports a change.
        LauncherOnFirstStart launcher(k->xwayland.get(), translate_);
        platform::ChannelWindowWatch watch(*k->channel);
        core::LaunchingApply launching(
            *k->backend, launcher, k->queue, [scope] { return scope; }, [this] { return displays(); },
            [this] { return onScreenWindows(); });
        launching.watchWindowsWith(&watch);
        std::optional<core::LaunchOutcome> outcome;
        launching.start(workspace, movedAtOnce, nullptr, [&](const core::LaunchOutcome& o) { outcome = o; });
        k->queue.runUntil([&] { return outcome.has_value(); },
                          [k](WaitingQueue::Clock::time_point until) { k->channel->waitAndDispatch(until); });
        return done(outcome);
    }
    if (Impl::SwaySystem* s = d_->swaySystem()) {
        // Started applications' windows are looked at when sway reports a window event.
        LauncherOnFirstStart launcher(s->xwayland.get(), translate_);
        sway::SwayWindowWatch watch;
        core::LaunchingApply launching(
            s->backend, launcher, s->queue, [scope] { return scope; }, [this] { return displays(); },
            [this] { return onScreenWindows(); });
        launching.watchWindowsWith(&watch);
        std::optional<core::LaunchOutcome> outcome;
        launching.start(workspace, movedAtOnce, nullptr, [&](const core::LaunchOutcome& o) { outcome = o; });
        s->queue.runUntil([&] { return outcome.has_value(); },
                          [&watch](WaitingQueue::Clock::time_point until) {
                              const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - WaitingQueue::Clock::now());
                              pollfd p{watch.fd(), POLLIN, 0};
                              if (::poll(&p, 1, static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 1000))) > 0)
                                  watch.dispatch();
                          });
        return done(outcome);
    }
    if (!x)
        return done(std::nullopt);
    LauncherOnFirstStart launcher(*x->connection, translate_);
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

std::optional<platform::WindowSystem> LocalHost::unsupportedDesktop()
{
    d_->openWindowSystem();
    return d_->unsupported;
}

std::optional<std::string> LocalHost::windowSystemProblem()
{
    d_->openWindowSystem();
    if (Impl::CompositorSystem* k = d_->compositorSystem(); k && !k->channel->isOpen())
        return k->channel->problem().empty()
            ? sentence(translate_, QT_TRANSLATE_NOOP("vantrel", "コンポジターの中の部品が答えませんでした"))
            : k->channel->problem();
    if (Impl::SwaySystem* s = d_->swaySystem(); s && !s->ipc.isOpen() && !s->ipc.open())
        return s->ipc.problem();
    if (!d_->kwinProblem.empty())
        return sentence(translate_, d_->kwinProblem);
    return std::nullopt;
}

const x11::Connection* LocalHost::connection()
{
    Impl::WindowSystem* x = d_->openWindowSystem();
    return x ? x->connection.get() : nullptr;
}

} // namespace vantrel::cli
