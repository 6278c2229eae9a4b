/*
 * Sends Notify to the freedesktop notification server without waiting, keeps the id it answers in
 * current_ and keeps the action callback in onAction_. ActionInvoked and NotificationClosed are
 * matched against that id. serial_ lets a late answer to an outdated request be dropped.
 */
#include "app/platform/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace vantrel::app {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString actionKey = QStringLiteral("undo");

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // Given the well-known name, Qt delivers only signals whose sender owns it now.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::show(const QString& summary, const QString& body, const QString& actionLabel,
                                std::function<void()> onAction)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Passing current_ as the id to replace makes the server replace a notification that is still
    // open, while 0 asks for a new one; the timeout -1 leaves expiry to the server.
    call << QStringLiteral("Layout Vantrel") << current_ << QStringLiteral("layout-vantrel") << summary << body
         << QStringList{actionKey, actionLabel}
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("layout-vantrel")}} << qint32(-1);
    onAction_ = std::move(onAction);
    const quint64 serial = ++serial_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, serial](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        // Example: show takes serial 1, and a second show takes serial 2 before the first answer
        // arrives; that answer then finds serial_ at 2 and is ignored.
        if (serial != serial_)
            return; // a newer notification was asked for meanwhile
        // Without a server the call fails, current_ stays 0 and the action is dropped.
        current_ = reply.isError() ? 0 : reply.value();
        if (current_ == 0)
            onAction_ = nullptr;
    });
}

void DesktopNotifications::withdraw()
{
    // withdraw counts as a request too, so an answer still pending for the last show cannot set
    // current_ afterwards.
    ++serial_;
    onAction_ = nullptr;
    if (current_ == 0)
        return;
    bus_.asyncCall(QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"))
                   << current_);
    current_ = 0;
}

void DesktopNotifications::actionInvoked(uint id, const QString& key)
{
    if (id == 0 || id != current_ || key != actionKey || !onAction_)
        return;
    // Cleared before the call, so the action runs at most once and may itself call show to set a
    // new one.
    const auto action = std::move(onAction_);
    onAction_ = nullptr;
    action();
}

void DesktopNotifications::notificationClosed(uint id, uint)
{
    // The server may close it right after the action: the action is heard first.
    if (id != 0 && id == current_) {
        current_ = 0;
        onAction_ = nullptr;
    }
}

} // namespace vantrel::app
