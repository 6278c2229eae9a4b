// layout-vantrel: the tray application.

#include "app/control/AppCommandHost.h"
#include "app/control/ControlServer.h"
#include "app/firstrun/DesktopLaunchServices.h"
#include "app/firstrun/FirstRunQml.h"
#include "app/model/AppModel.h"
#include "app/model/Translation.h"
#include "app/platform/FdEventPump.h"
#include "app/platform/QtMainQueue.h"
#include "app/platform/SettingsDefaults.h"
#include "app/platform/WakeAwareDisplaySource.h"
#include "app/tray/TrayPanel.h"
#include "app/views/AppQml.h"
#include "cli/ControlProtocol.h"
#include "core/store/WorkspaceStore.h"
#include "platform/x11/Backends.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11KeyGrabs.h"

#include <QApplication>
#include <QFont>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace vantrel;

int main(int argc, char* argv[])
{
    // The software renderer: a fraction of the memory of the OpenGL one, and the panel is small.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("layout-vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Layout Vantrel"));
    QApplication::setDesktopFileName(QStringLiteral("layout-vantrel"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Japanese in its Japanese glyph forms, whatever the locale.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(font);
    // English for users whose languages prefer it; Japanese otherwise.
    app::installTranslation(application);

    // One instance per user: a second launch opens the running instance's panel.
    if (cli::ControlProtocol::sendToRunningApp({app::ControlServer::showPanelArgument}))
        return 0;

    x11::Connection connection;
    if (!connection.isOpen()) {
        std::fprintf(stderr, "layout-vantrel: %s\n",
                     qPrintable(QCoreApplication::translate("main", "X ディスプレイに接続できません")));
        return 1;
    }
    const auto backend = x11::Backends::makeDefault(connection);
    x11::RandrDisplaySource randr(connection);
    app::WakeAwareDisplaySource displays(randr);
    x11::X11KeyGrabs keyGrabs(connection);
    x11::CurrentDesktop desktop(connection);
    app::FdEventPump pump(connection.fd(), [&connection] { connection.dispatchPendingEvents(); });

    app::QtMainQueue queue;
    app::SettingsDefaults defaults;
    // The onboarding and update windows build their own QML engine when first needed.
    app::DesktopLaunchServices launch(defaults, nullptr);

    // The store creates no folders for a file it is given.
    const std::filesystem::path workspaceFile = core::WorkspaceStore::defaultLocation();
    std::error_code ignored;
    std::filesystem::create_directories(workspaceFile.parent_path(), ignored);

    app::AppModel model(app::AppPlatform{
        queue,
        defaults,
        launch,
        *backend,
        displays,
        keyGrabs,
        [&desktop] { return desktop.onScreenWindows(); },
        workspaceFile,
    });

    app::AppCommandHost host(model);
    app::ControlServer server(host, [&model] { return model.status().toStdString(); });
    server.listen();

    app::TrayPanel tray(model, [](QQmlEngine& engine) {
        app::registerAppQml(engine);
        app::registerFirstRunQml(engine);
    });
    QObject::connect(&server, &app::ControlServer::showPanelRequested, &tray, &app::TrayPanel::showPanel);
    tray.showIcon();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the icon appears once one starts; until then the panel is reachable by
        // launching the application again.
        std::fprintf(stderr, "layout-vantrel: %s\n",
                     qPrintable(QCoreApplication::translate(
                         "main", "システムトレイが見つかりません。もう一度起動するとパネルを開きます")));
    }
    connection.flush();
    return application.exec();
}
