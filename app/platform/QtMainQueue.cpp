#include "app/platform/QtMainQueue.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vantrel::app {

QtMainQueue::QtMainQueue(QObject* parent)
    : QObject(parent)
{
}

void QtMainQueue::post(Work work)
{
    QMetaObject::invokeMethod(this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

core::MainQueue::Cancel QtMainQueue::postAfter(double seconds, Work work)
{
    // A timer object rather than QTimer::singleShot, so that it can be stopped. It is parented to
    // the queue and deletes itself after firing or being cancelled.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    connect(timer, &QTimer::timeout, this, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start(static_cast<int>(std::lround(ms)));

    QPointer<QTimer> guard(timer);
    return [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
}

} // namespace vantrel::app
