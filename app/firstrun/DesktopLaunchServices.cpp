/*
 * Provides the desktop launch services on this platform. An updater bridge is built from the
 * bundle's Info.json and the build's version. Addresses are opened through the desktop, with a
 * private help scheme mapped to local pages. A QML engine is created on demand when none was
 * passed in.
 */
#include "app/firstrun/DesktopLaunchServices.h"

#include "app/firstrun/FirstRunQml.h"
#include "app/firstrun/UpdaterBridge.h"

#include <QDesktopServices>
#include <QDir>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

namespace vantrel::app {

class OnboardingWindowController {};

namespace {

// On a typical Linux desktop the generic config location is ~/.config, giving
// ~/.config/Vantrel/updater.ini.
QString updaterSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/Vantrel/updater.ini");
}

} // namespace

// updater_'s initializer reads bundle_, so bundle_ has to be declared before updater_ in the class
// for it to be set by then.
DesktopLaunchServices::DesktopLaunchServices(core::UserDefaults& defaults, QQmlEngine* engine, AppBundle bundle)
    : defaults_(defaults)
    , bundle_(std::move(bundle))
    , engine_(engine)
    , updater_(std::make_unique<UpdaterBridge>(
          UpdaterBridge::configurationFrom(readInfoFile(bundle_.infoFilePath()), QStringLiteral(VANTREL_VERSION)),
          updaterSettingsPath()))
    , onboardingWindow_(std::make_unique<OnboardingWindowController>())
{
}

DesktopLaunchServices::~DesktopLaunchServices() = default;

core::UpdaterControlling& DesktopLaunchServices::updater()
{
    return *updater_;
}

bool DesktopLaunchServices::offerMoveIfNeeded()
{
    return false;
}

void DesktopLaunchServices::startUpdater()
{
    updater_->start();
}

void DesktopLaunchServices::showOnboarding(AppModel&, core::OnboardingFlow&) {}

void DesktopLaunchServices::revealApp() {}

void DesktopLaunchServices::openUrl(const char* url)
{
    const QUrl resolved = resolveAddress(bundle_, QString::fromUtf8(url));
    // An empty URL, such as for an unknown help page, is dropped without opening anything.
    if (resolved.isValid())
        QDesktopServices::openUrl(resolved);
}

// For example "vantrel-help:getting-started" becomes bundle.helpPage("getting-started"), a local
// file URL, or an empty URL when no such page exists; any other address is parsed as it stands.
QUrl DesktopLaunchServices::resolveAddress(const AppBundle& bundle, const QString& address)
{
    static const QString helpScheme = QStringLiteral("vantrel-help:");
    if (address.startsWith(helpScheme)) {
        const QString page = bundle.helpPage(address.mid(helpScheme.size()));
        return page.isEmpty() ? QUrl() : QUrl::fromLocalFile(page);
    }
    return QUrl(address);
}

// Uses the engine given at construction, or creates and owns one on first use. The first-run
// module is registered on every call, which its header allows.
QQmlEngine& DesktopLaunchServices::engine()
{
    if (!engine_) {
        ownEngine_ = std::make_unique<QQmlEngine>();
        engine_ = ownEngine_.get();
    }
    registerFirstRunQml(*engine_);
    return *engine_;
}

} // namespace vantrel::app
