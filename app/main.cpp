// layout-vantrel: the tray application.

#include "app/StartupOptions.h"
#include "app/control/AppCommandHost.h"
#include "app/control/ControlServer.h"
#include "app/control/SingleInstance.h"
#include "app/platform/DesktopNotifications.h"
#include "cli/UndoFile.h"
#include "app/install/AppBundle.h"
#include "app/install/DesktopLaunchServices.h"
#include "app/install/ReplacingCopy.h"
#include "app/model/AppModel.h"
#include "app/model/PermissionStatus.h"
#include "app/model/StoreFollower.h"
#include "translation/Translation.h"
#include "app/platform/FdEventPump.h"
#include "app/platform/KGlobalAccelKeyGrabs.h"
#include "app/platform/KdeOutputsWatch.h"
#include "app/platform/QtMainQueue.h"
#include "app/platform/SettingsDefaults.h"
#include "app/platform/WakeAwareDisplaySource.h"
#include "app/tray/TrayPanel.h"
#include "app/updates/UpdatesQml.h"
#include "app/views/AppQml.h"
#include "cli/ControlProtocol.h"
#include "platform/common/UnsupportedDesktop.h"
#include "core/store/WorkspaceStore.h"
#include "platform/common/NoWindowSystem.h"
#include "platform/common/Session.h"
#include "platform/gnome/GnomeExtensionSetup.h"
#include "platform/gnome/GnomeKeyGrabs.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/MutterDisplays.h"
#include "platform/sway/SwayKeyGrabs.h"
#include "platform/sway/SwayOutputs.h"
#include "platform/sway/SwayWindowBackend.h"
#include "platform/sway/SwayWindowWatch.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/wayland/kwin/KdeOutputDevices.h"
#include "platform/common/OwnWindowPlacer.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "platform/x11/Backends.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/DesktopAppLauncher.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11KeyGrabs.h"
#include "platform/x11/X11WindowWatch.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QScreen>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

using namespace vantrel;

int main(int argc, char* argv[])
{
    // The software renderer: a fraction of the memory of the OpenGL one, and the panel is small.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication::setQuitOnLastWindowClosed(false);
    app::handleStartupOptions(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("layout-vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Layout Vantrel"));
    QApplication::setDesktopFileName(QStringLiteral("layout-vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Japanese in its Japanese glyph forms, whatever the locale.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(font);
    // English for users whose languages prefer it; Japanese otherwise.
    translation::installTranslation(application);

    app::SettingsDefaults defaults;
    // The onboarding and update windows build their own QML engine when first needed.
    app::DesktopLaunchServices launch(defaults, nullptr);

    // One instance per user and display: a second launch opens the running instance's panel.
    app::SingleInstance instance = app::SingleInstance::claim();
    if (std::getenv(app::ReplacingCopy::variable)) {
        // Started by a copy that moved itself and is ending now: wait for it to let the lock go
        // rather than hand this start to it.
        ::unsetenv(app::ReplacingCopy::variable);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (instance.state() == app::SingleInstance::State::elsewhere && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            instance = app::SingleInstance::claim();
        }
    }
    if (instance.state() == app::SingleInstance::State::elsewhere) {
        // A newer copy started from Downloads while an older one runs makes its move offer
        // first: the move asks the older copy to quit and starts the moved copy in its place.
        if (launch.offerMoveIfNeeded())
            return 0;
        // The holder may still be starting (not listening yet) or ending (about to let the lock
        // go): try both for a while, and never end this launch without telling why.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (instance.state() == app::SingleInstance::State::elsewhere) {
            if (const auto answer = cli::ControlProtocol::sendToRunningApp({app::ControlServer::showPanelArgument})) {
                if (answer->exitCode == cli::ExitCode::ok)
                    return 0;
                std::fprintf(stderr, "layout-vantrel: %s\n%s",
                             qPrintable(QCoreApplication::translate("main", "起動中のインスタンスが応答しません")),
                             answer->err.c_str());
                return 1;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "layout-vantrel: %s\n",
                             qPrintable(QCoreApplication::translate("main", "別のインスタンスが起動中ですが応答しません")));
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            instance = app::SingleInstance::claim();
        }
    }
    if (instance.state() == app::SingleInstance::State::noPlace) {
        // Without the instance lock a second instance could run beside this one: not started.
        std::fprintf(stderr, "layout-vantrel: %s\n",
                     qPrintable(QCoreApplication::translate(
                                    "main", "起動できません。インスタンスのロックを安全な場所に置けません（%1）")
                                    .arg(QString::fromStdString(instance.problem()))));
        return 1;
    }

    // The window system of the session: X11, or a Wayland compositor we can work with. On a
    // Wayland desktop without support the application still runs, says so in its panel and lists
    // nothing: Xwayland's windows alone would be a half listing.
    const platform::WindowSystem windowSystem = platform::currentWindowSystem();
    app::QtMainQueue queue;
    std::unique_ptr<x11::Connection> connection;
    std::unique_ptr<kwin::ScriptChannel> kwinChannel;
    std::unique_ptr<app::FdEventPump> kwinPump;
    std::unique_ptr<gnome::GnomeShellChannel> gnomeChannel;
    std::unique_ptr<app::FdEventPump> gnomePump;
    // The backend over our piece inside KWin or GNOME Shell, and that piece's channel.
    platform::ChannelWindowBackend* channelBackend = nullptr;
    platform::CompositorChannel* compositorChannel = nullptr;
    std::unique_ptr<sway::SwayIpc> swayIpc;
    sway::SwayWindowBackend* swayBackend = nullptr;
    std::unique_ptr<core::WindowBackend> backend;
    std::unique_ptr<core::DisplaySource> systemDisplays;
    std::unique_ptr<core::KeyGrabSystem> keyGrabs;
    std::unique_ptr<x11::CurrentDesktop> desktop;
    std::unique_ptr<app::FdEventPump> pump;
    std::unique_ptr<app::FdEventPump> outputsPump;
    std::unique_ptr<app::KdeOutputsWatch> kdeOutputsWatch; // goes before the outputs it reads
    std::unique_ptr<core::WindowWatch> windowWatch;
    std::unique_ptr<app::FdEventPump> windowsPump; // goes before the watch it reads for
    if (windowSystem == platform::WindowSystem::x11) {
        connection = std::make_unique<x11::Connection>();
        if (!connection->isOpen()) {
            std::fprintf(stderr, "layout-vantrel: %s\n",
                         qPrintable(QCoreApplication::translate("main", "X ディスプレイに接続できません")));
            return 1;
        }
        // Moves finish from the event loop: the panel never waits for the window manager.
        backend = x11::Backends::makeDefault(*connection, &queue);
        systemDisplays = std::make_unique<x11::RandrDisplaySource>(*connection);
        keyGrabs = std::make_unique<x11::X11KeyGrabs>(*connection);
        desktop = std::make_unique<x11::CurrentDesktop>(*connection);
        pump = std::make_unique<app::FdEventPump>(connection->fd(), [c = connection.get()] { c->dispatchPendingEvents(); },
                                                  [c = connection.get()] { return c->isOpen(); });
        // Launched applications' windows are placed as the X events report them, with no polling.
        windowWatch = std::make_unique<x11::X11WindowWatch>(*connection, queue);
    } else if (windowSystem == platform::WindowSystem::kwin) {
        // KDE Plasma on Wayland: our KWin script, for as long as the application runs, under the
        // application's D-Bus name.
        const auto script = kwin::shippedScript();
        kwinChannel = std::make_unique<kwin::ScriptChannel>(script.value_or(std::filesystem::path()),
                                                            kwin::ScriptChannel::Role::application, queue);
        // The bus is watched from whenever the channel opens: now, or when the permission's poll
        // finds KWin's scripting later.
        kwinChannel->setOpened([&kwinPump, c = kwinChannel.get()](int fd) {
            kwinPump = std::make_unique<app::FdEventPump>(fd, [c] { c->dispatch(); });
        });
        if (!script)
            std::fprintf(stderr, "layout-vantrel: the KWin script of this installation is missing\n");
        else if (!kwinChannel->open())
            std::fprintf(stderr, "layout-vantrel: %s\n", kwinChannel->problem().c_str());
        compositorChannel = kwinChannel.get();
        auto kwinWindows = std::make_unique<platform::ChannelWindowBackend>(*kwinChannel);
        channelBackend = kwinWindows.get();
        backend = std::move(kwinWindows);
        windowWatch = std::make_unique<platform::ChannelWindowWatch>(*kwinChannel);
        // The displays and their changes from KWin's output devices; without them, through
        // Xwayland's RandR, which mirrors KWin's outputs. Xwayland also serves the startup
        // notification of launched applications.
        connection = std::make_unique<x11::Connection>();
        if (!connection->isOpen())
            connection.reset();
        auto outputs = std::make_unique<kwin::KdeOutputDevices>();
        if (outputs->isOpen()) {
            kdeOutputsWatch = std::make_unique<app::KdeOutputsWatch>(*outputs);
            systemDisplays = std::move(outputs);
        } else if (connection) {
            systemDisplays = std::make_unique<x11::RandrDisplaySource>(*connection);
        } else {
            systemDisplays = std::make_unique<platform::NoDisplays>();
        }
        if (connection)
            pump = std::make_unique<app::FdEventPump>(connection->fd(), [c = connection.get()] { c->dispatchPendingEvents(); },
                                                  [c = connection.get()] { return c->isOpen(); });
        // Shortcuts through KGlobalAccel: no client may grab keys on Wayland.
        keyGrabs = std::make_unique<app::KGlobalAccelKeyGrabs>();
    } else if (windowSystem == platform::WindowSystem::gnomeShell) {
        // GNOME on Wayland: our GNOME Shell extension, once the user has enabled it; until then
        // the permission's poll asks again.
        gnomeChannel = std::make_unique<gnome::GnomeShellChannel>(queue);
        gnomeChannel->setOpened([&gnomePump, c = gnomeChannel.get()](int fd) {
            gnomePump = std::make_unique<app::FdEventPump>(fd, [c] { c->dispatch(); });
        });
        if (!gnomeChannel->open())
            std::fprintf(stderr, "layout-vantrel: %s\n", gnomeChannel->problem().c_str());
        compositorChannel = gnomeChannel.get();
        auto gnomeWindows = std::make_unique<platform::ChannelWindowBackend>(*gnomeChannel);
        channelBackend = gnomeWindows.get();
        backend = std::move(gnomeWindows);
        windowWatch = std::make_unique<platform::ChannelWindowWatch>(*gnomeChannel);
        // The displays and their changes from Mutter; Xwayland serves the startup notification
        // of launched applications.
        auto mutter = std::make_unique<gnome::MutterDisplays>();
        if (mutter->isOpen())
            outputsPump = std::make_unique<app::FdEventPump>(mutter->fd(), [m = mutter.get()] { m->dispatch(); });
        systemDisplays = std::move(mutter);
        connection = std::make_unique<x11::Connection>();
        if (!connection->isOpen())
            connection.reset();
        if (connection)
            pump = std::make_unique<app::FdEventPump>(connection->fd(), [c = connection.get()] { c->dispatchPendingEvents(); });
        // Shortcuts through the extension's slots; bound again whenever the extension comes back.
        auto gnomeGrabs = std::make_unique<gnome::GnomeKeyGrabs>(*gnomeChannel);
        gnomeChannel->setStateChanged([c = gnomeChannel.get(), g = gnomeGrabs.get()] {
            if (c->isOpen())
                g->bindAgain();
        });
        keyGrabs = std::move(gnomeGrabs);
    } else if (windowSystem == platform::WindowSystem::sway) {
        // sway over its IPC socket; every exchange is bounded, and moves settle from the queue.
        swayIpc = std::make_unique<sway::SwayIpc>();
        if (!swayIpc->open())
            std::fprintf(stderr, "layout-vantrel: %s\n", swayIpc->problem().c_str());
        auto swayWindows = std::make_unique<sway::SwayWindowBackend>(*swayIpc, &queue);
        swayBackend = swayWindows.get();
        backend = std::move(swayWindows);
        // sway sends no event when outputs change; Qt sees them (through Wayland or Xwayland).
        auto outputs = std::make_unique<sway::SwayOutputs>(*swayIpc);
        const auto changed = [o = outputs.get()] { o->changed(); };
        const auto follow = [changed](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, changed);
        };
        for (QScreen* screen : QGuiApplication::screens())
            follow(screen);
        QObject::connect(qApp, &QGuiApplication::screenAdded, [changed, follow](QScreen* screen) {
            follow(screen);
            changed();
        });
        QObject::connect(qApp, &QGuiApplication::screenRemoved, changed);
        systemDisplays = std::move(outputs);
        // Launched applications' windows are placed as sway reports them, with no polling.
        auto swayWatch = std::make_unique<sway::SwayWindowWatch>();
        if (swayWatch->fd() >= 0)
            windowsPump = std::make_unique<app::FdEventPump>(swayWatch->fd(), [w = swayWatch.get()] { w->dispatch(); });
        windowWatch = std::move(swayWatch);
        // Xwayland serves the startup notification of launched applications.
        connection = std::make_unique<x11::Connection>();
        if (!connection->isOpen())
            connection.reset();
        if (connection)
            pump = std::make_unique<app::FdEventPump>(connection->fd(), [c = connection.get()] { c->dispatchPendingEvents(); });
        // Shortcuts as runtime bindings of sway; their presses come as events on their own
        // connection.
        auto swayGrabs = std::make_unique<sway::SwayKeyGrabs>();
        if (swayGrabs->fd() >= 0)
            outputsPump = std::make_unique<app::FdEventPump>(swayGrabs->fd(), [g = swayGrabs.get()] { g->dispatch(); });
        keyGrabs = std::move(swayGrabs);
    } else {
        std::fprintf(stderr, "layout-vantrel: %s\n",
                     platform::UnsupportedDesktop::statusText(windowSystem, &translation::translateText).c_str());
        backend = std::make_unique<platform::NoWindowBackend>();
        systemDisplays = std::make_unique<platform::NoDisplays>();
        keyGrabs = std::make_unique<platform::NoKeyGrabs>();
    }
    app::WakeAwareDisplaySource displays(*systemDisplays);
    app::DesktopNotifications notifications;
    // An apply can be undone only in the run that made it: what vantrelctl kept while no
    // application ran is older than anything this run will be asked to undo.
    cli::UndoFile::drop();
    x11::DesktopAppLauncher appLauncher(connection.get());

    // The store creates no folders for a file it is given; the folder holds window titles and
    // is private to the user.
    const std::filesystem::path workspaceFile = core::WorkspaceStore::defaultLocation();
    core::WorkspaceStore::createPrivateFolders(workspaceFile.parent_path());

    app::AppModel model(app::AppPlatform{
        queue,
        defaults,
        launch,
        *backend,
        displays,
        *keyGrabs,
        [&desktop, channelBackend, swayBackend]() -> std::optional<std::vector<core::OnScreenWindow>> {
            if (swayBackend) {
                if (auto onScreen = swayBackend->takeOnScreenOfLatestListing())
                    return onScreen;
                return swayBackend->onScreenWindows();
            }
            if (channelBackend) {
                // A save or an apply asks right after its listing, which read them already.
                if (auto onScreen = channelBackend->takeOnScreenOfLatestListing())
                    return onScreen;
                return channelBackend->onScreenWindows();
            }
            return desktop ? desktop->onScreenWindows() : std::nullopt;
        },
        workspaceFile,
        &appLauncher,
        windowWatch.get(),
        &notifications,
    });
    if (!platform::isSupported(windowSystem))
        model.permission().setUnsupportedDesktop(windowSystem);
    else if (windowSystem == platform::WindowSystem::kwin)
        model.permission().setSubject(core::PermissionSubject::kwinScripting);
    else if (windowSystem == platform::WindowSystem::gnomeShell) {
        model.permission().setSubject(core::PermissionSubject::gnomeExtension);
        // The extension shipped with this installation, allowed to this installation's programs.
        model.permission().setExtensionEnabler([]() {
            using Outcome = app::PermissionStatus::EnableOutcome;
            const auto extension = gnome::shippedExtension();
            if (!extension) {
                std::fprintf(stderr, "layout-vantrel: the GNOME Shell extension of this installation is missing\n");
                return Outcome::failed;
            }
            const std::filesystem::path bin = QCoreApplication::applicationDirPath().toStdString();
            const auto result = gnome::GnomeExtensionSetup::enable(*extension, {bin / "layout-vantrel", bin / "vantrelctl"});
            if (!result.problem.empty())
                std::fprintf(stderr, "layout-vantrel: %s\n", result.problem.c_str());
            return result.outcome == gnome::GnomeExtensionSetup::Outcome::enabled      ? Outcome::enabled
                : result.outcome == gnome::GnomeExtensionSetup::Outcome::needsLogin ? Outcome::needsLogin
                                                                                    : Outcome::failed;
        });
    }

    app::AppCommandHost host(model);
    if (!platform::isSupported(windowSystem))
        host.setUnsupportedDesktop(windowSystem);
    app::ControlServer server(host, [&model] { return model.status().toStdString(); });
    if (instance.state() == app::SingleInstance::State::primary)
        server.listen(instance.socketPath());
    // Other writers (vantrelctl without the application, another session) change the file too.
    app::StoreFollower follower(model);

    app::TrayPanel tray(model, [](QQmlEngine& engine) {
        app::registerAppQml(engine);
        app::registerUpdatesQml(engine);
    });
    // On Wayland the compositor puts the panel next to the icon: on KDE Plasma and GNOME through
    // our piece inside it, on sway over its IPC.
    std::unique_ptr<platform::OwnWindowPlacer> panelPlacer;
    if (swayBackend) {
        // Floating from the start: a window that sway first tiles may still draw the tile's size
        // after it was floated, and keep it.
        swayBackend->floatOwnWindows(QCoreApplication::applicationPid());
        panelPlacer = std::make_unique<platform::OwnWindowPlacer>(
            [swayBackend](const platform::OwnWindowPlacer::Place& place, std::function<void(bool)> done) {
                done(swayBackend->placeOwnWindow(place.pid, place.title, place.x, place.y));
            },
            queue);
    } else if (compositorChannel) {
        panelPlacer = std::make_unique<platform::OwnWindowPlacer>(*compositorChannel);
    }
    if (panelPlacer) {
        tray.setWindowPlacer([placer = panelPlacer.get()](QWindow& window, QPoint topLeft) {
            placer->place(QCoreApplication::applicationPid(), window.title().toStdString(), topLeft.x(), topLeft.y());
        });
    }
    QObject::connect(&server, &app::ControlServer::showPanelRequested, &tray, &app::TrayPanel::showPanel);
    // The closed panel's scene is most of the memory; it goes after this many seconds.
    tray.setReleaseDelay(std::chrono::seconds(std::max(1, defaults.intValue("panelReleaseSeconds", int(app::TrayPanel::defaultReleaseDelay.count())))));
    // A bundle carries its icons; a system install has them in the system's theme.
    if (const QString hicolor = app::AppBundle::current().iconThemeFolder(); !hicolor.isEmpty())
        tray.setIconThemePath(QFileInfo(hicolor).path());
    tray.showIcon();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the icon appears once one starts; until then the panel is reachable by
        // launching the application again.
        std::fprintf(stderr, "layout-vantrel: %s\n",
                     qPrintable(QCoreApplication::translate(
                         "main", "システムトレイが見つかりません。もう一度起動するとパネルを開きます")));
        // GNOME Shell shows tray icons only through the AppIndicator extension.
        if (windowSystem == platform::WindowSystem::gnomeShell)
            std::fprintf(stderr, "layout-vantrel: %s\n",
                         qPrintable(QCoreApplication::translate(
                             "main", "GNOME でトレイアイコンを表示するには AppIndicator 拡張機能（gnome-shell-extension-appindicator）が必要です")));
    }
    if (connection)
        connection->flush();
    return application.exec();
}
