#pragma once

#include "core/onboarding/PermissionGuide.h"
#include "core/windows/WindowBackend.h"

#include <QObject>

namespace vantrel::app {

// What the onboarding window needs from the application model: the permission as last checked
// (announced by permissionChanged), asking for it and granting a row.
class OnboardingHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual core::PermissionState permission() const = 0;
    // What the permission stands on in this session, and the text of a desktop this version
    // cannot work with (empty on a supported one).
    virtual core::PermissionSubject permissionSubject() const = 0;
    virtual QString unsupportedDesktopText() const = 0;
    // Asks for the permission (the desktop's own prompt, where there is one) and publishes it.
    virtual void requestPermission() = 0;
    // Asks for a missing permission and opens its settings page.
    virtual void grant(const core::PermissionRow& row) = 0;

signals:
    void permissionChanged();
};

} // namespace vantrel::app
