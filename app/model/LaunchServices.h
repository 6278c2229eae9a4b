#pragma once

namespace vantrel::core {
class OnboardingFlow;
class UpdaterControlling;
} // namespace vantrel::core

namespace vantrel::app {

class AppModel;
class Autostart;

// What the application model's launch step needs from installation, updates and onboarding.
// The desktop implementation is DesktopLaunchServices (app/install/).
class LaunchServices {
public:
    virtual ~LaunchServices() = default;

    // The updater bridge; the model builds its update settings on it.
    virtual core::UpdaterControlling& updater() = 0;

    // Offers the move into the user's Applications folder when the app runs from a place where
    // that makes sense. True when the app was moved and this process is terminating.
    virtual bool offerMoveIfNeeded() = 0;

    // Starts the updater's schedule (after the move check, once per run).
    virtual void startUpdater() = 0;

    // Opens the onboarding window for `model`, driven by `flow`.
    virtual void showOnboarding(AppModel& model, core::OnboardingFlow& flow) = 0;

    // Opens an address (a help page, a settings page) with the desktop's default handler.
    virtual void openUrl(const char* url) = 0;

    // Starting at login, for the panel's switch; none where the platform has no such thing.
    virtual Autostart* autostart() { return nullptr; }
};

} // namespace vantrel::app
