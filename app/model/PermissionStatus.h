#pragma once

#include "core/common/MainQueue.h"
#include "core/onboarding/PermissionGuide.h"
#include "core/windows/WindowBackend.h"
#include "platform/common/Session.h"

#include <functional>
#include <optional>

#include <QObject>

namespace vantrel::app {

class AppModel;

// Whether the application may move other applications' windows. While it may not, the state is
// checked again every `pollInterval` seconds, so that the panel's warning goes as soon as the
// user has granted it; with the permission there is no polling at all.
class PermissionStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool needsAccessibility READ needsAccessibility NOTIFY changed)
    // The warning of a Wayland desktop this version cannot work with; empty on a supported one.
    Q_PROPERTY(QString unsupportedDesktopText READ unsupportedDesktopText NOTIFY changed)
    // What the panel's warning says and its button does when the permission is our GNOME Shell
    // extension; empty elsewhere.
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY changed)
    Q_PROPERTY(QString extensionAction READ extensionAction NOTIFY changed)

public:
    // Seconds between two permission checks while the permission is missing.
    static constexpr double pollInterval = 3.0;
    // Delay between asking for a permission and opening its settings page.
    static constexpr double settingsOpenDelay = 0.5;

    PermissionStatus(AppModel& model, core::MainQueue& queue, core::WindowBackend& backend,
                     QObject* parent = nullptr);
    ~PermissionStatus() override;

    core::PermissionState state() const { return state_; }
    bool needsAccessibility() const { return state_ == core::PermissionState::needsAccessibility; }
    void setState(core::PermissionState state);

    // The session's compositor is one we cannot work with: the warning says so and its help page
    // is the one about supported desktops. Nothing will change that while the application runs,
    // so there is no polling.
    void setUnsupportedDesktop(platform::WindowSystem system);
    QString unsupportedDesktopText() const;
    // What the permission stands on in this session (KWin's scripting on KDE Plasma's Wayland
    // session; an X11 window manager unless told).
    void setSubject(core::PermissionSubject subject);
    core::PermissionSubject subject() const { return subject_; }

    // On GNOME: what turns our extension on, and what it did.
    enum class EnableOutcome { enabled, needsLogin, failed };
    using ExtensionEnabler = std::function<EnableOutcome()>;
    void setExtensionEnabler(ExtensionEnabler enabler) { enabler_ = std::move(enabler); }
    QString extensionText() const;
    QString extensionAction() const;

    // Checks again, with the system's own request; the controller follows.
    void request();
    // The onboarding window's "grant" of `row`: the request, then its settings page.
    void grant(const core::PermissionRow& row);
    // The panel's warning: opens the settings page while the permission is missing (on GNOME,
    // turns our extension on).
    Q_INVOKABLE void openSettings();

signals:
    void changed();

private:
    void schedulePoll();
    void enableExtension();

    AppModel& model_;
    core::MainQueue& queue_;
    core::WindowBackend& backend_;
    core::PermissionState state_ = core::PermissionState::ready;
    std::optional<platform::WindowSystem> unsupported_;
    core::PermissionSubject subject_ = core::PermissionSubject::x11WindowManager;
    ExtensionEnabler enabler_;
    std::optional<EnableOutcome> enabled_; // what the latest enabling did
    // Set while a check is scheduled.
    core::MainQueue::Cancel cancelPoll_;
};

} // namespace vantrel::app
