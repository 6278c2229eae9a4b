#pragma once

#include <QString>

#include <functional>

namespace vantrel::app {

// Desktop notifications with one action. One implementation talks to the session's notification
// server; tests use a fake.
class DesktopNotifying {
public:
    virtual ~DesktopNotifying() = default;

    // Shows a notification, in place of the one this object showed before if that is still
    // open. `onAction` runs when the user chooses the action of this very notification.
    virtual void show(const QString& summary, const QString& body, const QString& actionLabel,
                      std::function<void()> onAction) = 0;

    // Closes the notification shown last, if it is still open; its action no longer runs.
    virtual void withdraw() = 0;
};

} // namespace vantrel::app
