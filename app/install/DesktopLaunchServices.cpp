/*
 * Ties the desktop launch steps to the bundle found at start-up. The constructor feeds the
 * bundle's information file to the updater, and points the start-at-login entry at the bundle's
 * desktop file and executable. offerMoveIfNeeded passes the real file system, process and
 * message-box objects to MoveToApplications, and after a move it quits on the next event-loop
 * turn. The onboarding and update windows are built in one QML engine, which engine() creates on
 * first use when none was given.
 */
#include "app/install/DesktopLaunchServices.h"

#include "app/install/MoveToApplications.h"
#include "app/install/SystemInstall.h"
#include "app/install/SystemInstallFileSystem.h"
#include "app/install/UserMenuEntry.h"
#include "app/model/AppModel.h"
#include "app/model/PermissionStatus.h"
#include "app/onboarding/OnboardingHost.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/platform/Autostart.h"
#include "app/updates/UpdaterBridge.h"
#include "app/updates/UpdatesQml.h"
#include "core/install/AppMover.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace vantrel::app {

namespace {

// The updater keeps its own settings in Vantrel/updater.ini under the user's config folder, e.g.
// ~/.config/Vantrel/updater.ini when XDG_CONFIG_HOME is unset.
QString updaterSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/Vantrel/updater.ini");
}

// The user's data folder ($XDG_DATA_HOME, usually ~/.local/share), passed to the menu-entry code
// and, as the home trash's parent, to the trash.
QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The application model as the onboarding window sees it.
class AppModelOnboardingHost final : public OnboardingHost {
public:
    // Forwards every permission change as permissionChanged; the connection has this host as its
    // context, so it ends with the host, while the model must outlive it.
    explicit AppModelOnboardingHost(AppModel& model)
        : model_(model)
    {
        connect(&model_.permission(), &PermissionStatus::changed, this, &OnboardingHost::permissionChanged);
    }

    core::PermissionState permission() const override { return model_.permission().state(); }
    core::PermissionSubject permissionSubject() const override { return model_.permission().subject(); }
    QString unsupportedDesktopText() const override { return model_.permission().unsupportedDesktopText(); }
    void requestPermission() override { model_.permission().request(); }
    void grant(const core::PermissionRow& row) override { model_.permission().grant(row); }

private:
    AppModel& model_;
};

} // namespace

// Initialisation follows the header's member order, so bundle_ is set before updater_ and
// autostart_ read it; they read bundle_, not the moved-from parameter. The onboarding controller
// gets a callback instead of an engine, so a private engine is made only when a window is first
// needed.
DesktopLaunchServices::DesktopLaunchServices(core::UserDefaults& defaults, QQmlEngine* engine, AppBundle bundle)
    : defaults_(defaults)
    , bundle_(std::move(bundle))
    , engine_(engine)
    , updater_(std::make_unique<UpdaterBridge>(
          UpdaterBridge::configurationFrom(readInfoFile(bundle_.infoFilePath()), QStringLiteral(VANTREL_VERSION)),
          updaterSettingsPath()))
    , autostart_(std::make_unique<Autostart>(Autostart::defaultFolder(), bundle_.desktopEntryFile(),
                                             bundle_.executablePath()))
    , onboardingWindow_(std::make_unique<OnboardingWindowController>([this]() -> QQmlEngine& { return this->engine(); }))
{
    QObject::connect(updater_.get(), &UpdaterBridge::windowRequested, updater_.get(), [this] { showUpdateWindow(); });
}

// The window was created without a QObject parent, so it is deleted here, before ownEngine_ and
// the other members that built it are destroyed; the QPointer is null when the window is already
// gone.
DesktopLaunchServices::~DesktopLaunchServices()
{
    delete updateWindow_.data();
}

core::UpdaterControlling& DesktopLaunchServices::updater()
{
    return *updater_;
}

// True only when the bundle was copied and the new copy started; the caller then skips the rest of
// start-up.
bool DesktopLaunchServices::offerMoveIfNeeded()
{
    // Only the relocatable bundle can move; a system install (/usr/bin/…) is never offered one.
    const auto bundlePath = bundle_.bundlePath();
    if (!bundlePath)
        return false;
    const QString home = QDir::homePath();
    // completeBaseName drops only the last suffix, e.g. "/home/u/Downloads/Layout Vantrel.app"
    // gives "Layout Vantrel"; an empty result falls back to the mover's default name.
    const QString bundleName = QFileInfo(*bundlePath).completeBaseName();
    SystemInstallFileSystem fileSystem(dataHome().toStdString());
    SystemInstall system(bundle_.executableName());
    MessageBoxMovePrompt prompt;
    const bool moved = MoveToApplications::runIfNeeded({
        .bundlePath = *bundlePath,
        .home = home,
        .destinationFolder = home + QLatin1String("/Applications"),
        .appName = bundleName.isEmpty() ? QString::fromLatin1(core::AppMover::defaultAppName) : bundleName,
        .defaults = defaults_,
        .fileSystem = fileSystem,
        .system = system,
        .prompt = prompt,
        .userFolders = MoveToApplications::desktopUserFolders(home),
        .moved =
            [this](const QString& newBundle) {
                // The new copy goes into the menu, and a start at login starts it, not the old
                // copy that is about to go to the Trash.
                UserMenuEntry::install(newBundle, bundle_.executableName(), dataHome());
                // Only an enabled start at login is repointed. A second Autostart built for the
                // new bundle's desktop entry and <new>/bin/<executable> rewrites the login entry.
                if (autostart_->isEnabled())
                    Autostart(Autostart::defaultFolder(), newBundle + QLatin1String("/share/applications/layout-vantrel.desktop"),
                              newBundle + QLatin1String("/bin/") + bundle_.executableName())
                        .setEnabled(true);
            },
    });
    // Quitting is queued with a zero timer, so this call returns first and the process ends from
    // the event loop. The replacing copy waits for that end.
    if (moved)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    else
        // A bundle copied into the applications folder by hand has not been through the move,
        // which puts it in the menu.
        UserMenuEntry::refresh(bundle_.executablePath(), home + QLatin1String("/Applications"), dataHome());
    return moved;
}

void DesktopLaunchServices::startUpdater()
{
    updater_->start();
}

// One host is kept per model. A new AppModelOnboardingHost is built only on the first call or when
// a different model is passed; models are compared by address.
void DesktopLaunchServices::showOnboarding(AppModel& model, core::OnboardingFlow& flow)
{
    // The first completed onboarding turns on the start at login (the window says so); later
    // showings of the introduction leave the user's choice alone.
    if (!flow.isCompleted() && !onboardingCompletion_) {
        // The stored handle keeps repeated calls from attaching a second handler, and lets the
        // handler remove itself after the first completed close. A close without completion keeps
        // it for the next showing. `flow` is captured by reference and must outlive the window.
        onboardingCompletion_ = QObject::connect(
            onboardingWindow_.get(), &OnboardingWindowController::windowClosed, onboardingWindow_.get(), [this, &flow] {
                if (!flow.isCompleted())
                    return;
                QObject::disconnect(onboardingCompletion_);
                autostart_->setEnabled(true);
            });
    }
    if (!onboardingHost_ || &onboardingHostModel_->get() != &model) {
        onboardingHost_ = std::make_unique<AppModelOnboardingHost>(model);
        onboardingHostModel_ = std::ref(model);
    }
    onboardingWindow_->show(*onboardingHost_, flow);
}

void DesktopLaunchServices::openUrl(const char* url)
{
    const QUrl resolved = resolveAddress(bundle_, QString::fromUtf8(url));
    if (resolved.isValid())
        QDesktopServices::openUrl(resolved);
}

QUrl DesktopLaunchServices::resolveAddress(const AppBundle& bundle, const QString& address)
{
    static const QString helpScheme = QStringLiteral("vantrel-help:");
    if (address.startsWith(helpScheme)) {
        const QString page = bundle.helpPage(address.mid(helpScheme.size()));
        return page.isEmpty() ? QUrl() : QUrl::fromLocalFile(page);
    }
    return QUrl(address);
}

// Builds the window once, with the updater bridge as its initial "updater" property. Later
// requests only show, raise and activate it again.
void DesktopLaunchServices::showUpdateWindow()
{
    if (!updateWindow_) {
        QQmlEngine& qml = engine();
        QQmlComponent component(&qml, QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/Updates/UpdateWindow.qml")));
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("updater"), QVariant::fromValue(updater_.get())}});
        updateWindow_ = qobject_cast<QQuickWindow*>(object);
        // A QML error or a root object that is not a window leaves updateWindow_ null. The object
        // is deleted, and the next request tries again.
        if (!updateWindow_) {
            qWarning("Update window: %s", qPrintable(component.errorString()));
            delete object;
            return;
        }
    }
    updateWindow_->show();
    updateWindow_->raise();
    updateWindow_->requestActivate();
}

// registerUpdatesQml runs on every call, so the update types are registered in whichever engine is
// used before any component is created.
QQmlEngine& DesktopLaunchServices::engine()
{
    if (!engine_) {
        ownEngine_ = std::make_unique<QQmlEngine>();
        engine_ = ownEngine_.get();
    }
    registerUpdatesQml(*engine_);
    return *engine_;
}

} // namespace vantrel::app
