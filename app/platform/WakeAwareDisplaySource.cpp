/*
 * Wraps another display source, passing its display list and events through unchanged, and adds a
 * wake event from logind's PrepareForSleep signal on the system bus. start stores the handler,
 * starts the inner source with its own copy, then subscribes once; stop undoes both and clears the
 * handler.
 */
#include "app/platform/WakeAwareDisplaySource.h"

#include <QDBusConnection>

namespace vantrel::app {

namespace {
const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString prepareForSleepSignal = QStringLiteral("PrepareForSleep");
} // namespace

WakeAwareDisplaySource::WakeAwareDisplaySource(core::DisplaySource& displays, QObject* parent)
    : QObject(parent)
    , displays_(displays)
{
}

std::vector<core::DisplayInfo> WakeAwareDisplaySource::currentDisplays()
{
    return displays_.currentDisplays();
}

void WakeAwareDisplaySource::start(EventHandler onEvent)
{
    handler_ = std::move(onEvent);
    // The inner source keeps its own copy of the handler, so only stopping it silences it.
    displays_.start(handler_);
    QDBusConnection bus = QDBusConnection::systemBus();
    // The subscribed_ check stops a second start from connecting the slot again.
    if (bus.isConnected() && !subscribed_) {
        subscribed_ = bus.connect(login1Service, login1Path, login1Manager, prepareForSleepSignal,
                                 this, SLOT(prepareForSleep(bool)));
    }
}

void WakeAwareDisplaySource::stop()
{
    displays_.stop();
    if (subscribed_) {
        QDBusConnection::systemBus().disconnect(login1Service, login1Path, login1Manager,
                                                prepareForSleepSignal, this,
                                                SLOT(prepareForSleep(bool)));
        subscribed_ = false;
    }
    // With the handler cleared, a resume signal still arriving after stop is dropped by
    // prepareForSleep.
    handler_ = nullptr;
}

void WakeAwareDisplaySource::prepareForSleep(bool goingToSleep)
{
    // Only the resume matters: the displays are read again once the burst has settled.
    if (!goingToSleep && handler_)
        handler_(core::DisplayEvent::wake);
}

} // namespace vantrel::app
