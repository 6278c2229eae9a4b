#pragma once

#include "app/install/AppBundle.h"
#include "app/model/LaunchServices.h"

#include <QString>
#include <QUrl>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
#include <QQuickWindow>

namespace vantrel::core {
class UserDefaults;
}

namespace vantrel::app {

class Autostart;
class OnboardingHost;
class OnboardingWindowController;
class UpdaterBridge;

// The desktop side of the launch step: the move into ~/Applications, the updater, the onboarding
// window, revealing the application and opening addresses.
class DesktopLaunchServices final : public LaunchServices {
public:
    // `defaults` holds the "suppressMoveToApplications" and "onboardingCompleted" flags and must
    // outlive this object. `engine` is the application's QML engine; the onboarding and update
    // windows are built in it (one of their own when null).
    explicit DesktopLaunchServices(core::UserDefaults& defaults, QQmlEngine* engine = nullptr,
                                   AppBundle bundle = AppBundle::current());
    ~DesktopLaunchServices() override;

    core::UpdaterControlling& updater() override;
    bool offerMoveIfNeeded() override;
    void startUpdater() override;
    void showOnboarding(AppModel& model, core::OnboardingFlow& flow) override;
    void openUrl(const char* url) override;
    Autostart* autostart() override { return autostart_.get(); }

    UpdaterBridge& updaterBridge() { return *updater_; }
    OnboardingWindowController& onboardingWindow() { return *onboardingWindow_; }

    // "vantrel-help:NAME" as the file address of the shipped help page NAME; every other address
    // as it stands. Invalid when a help page does not exist.
    static QUrl resolveAddress(const AppBundle& bundle, const QString& address);

private:
    QQmlEngine& engine();
    void showUpdateWindow();

    core::UserDefaults& defaults_;
    AppBundle bundle_;
    QQmlEngine* engine_;
    std::unique_ptr<QQmlEngine> ownEngine_;
    std::unique_ptr<UpdaterBridge> updater_;
    std::unique_ptr<Autostart> autostart_;
    std::unique_ptr<OnboardingWindowController> onboardingWindow_;
    std::unique_ptr<OnboardingHost> onboardingHost_;
    std::optional<std::reference_wrapper<AppModel>> onboardingHostModel_;
    QPointer<QQuickWindow> updateWindow_;
    QMetaObject::Connection onboardingCompletion_;
};

} // namespace vantrel::app
