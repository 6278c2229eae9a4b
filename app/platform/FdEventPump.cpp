#include "app/platform/FdEventPump.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

namespace vantrel::app {

FdEventPump::FdEventPump(int fd, std::function<void()> dispatch, std::function<bool()> stillOpen, QObject* parent)
    : QObject(parent)
    , notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    , dispatchPending_(std::move(dispatch))
    , stillOpen_(std::move(stillOpen))
{
    connect(notifier_, &QSocketNotifier::activated, this, &FdEventPump::dispatchNow);
    // xcb may read events into its queue while waiting for a reply; the descriptor then stays
    // quiet although events wait. Draining before the loop sleeps catches those.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &FdEventPump::dispatchNow);
}

void FdEventPump::dispatchNow()
{
    if (!dispatchPending_)
        return;
    dispatchPending_();
    if (stillOpen_ && !stillOpen_()) {
        notifier_->setEnabled(false);
        dispatchPending_ = nullptr;
    }
}

} // namespace vantrel::app
