#pragma once

#include "app/platform/DesktopNotifying.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace vantrel::app {

// Notifications through the session's org.freedesktop.Notifications server over D-Bus. An action
// is taken only from the server that owns the name, and only for the id the server gave our
// notification; without a server nothing is shown and nothing fails.
class DesktopNotifications final : public QObject, public DesktopNotifying {
    Q_OBJECT

public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopNotifications() override;

    void show(const QString& summary, const QString& body, const QString& actionLabel,
              std::function<void()> onAction) override;
    void withdraw() override;

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    // The id of the notification shown last; 0 while none is open or its id is not known yet.
    uint current_ = 0;
    // Counts the notifications asked for, so that a late answer for an older one is ignored.
    quint64 serial_ = 0;
    std::function<void()> onAction_;
};

} // namespace vantrel::app
