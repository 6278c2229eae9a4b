#pragma once

#include "core/common/MainQueue.h"

#include <QObject>

namespace vantrel::app {

// The core's main queue on Qt's event loop: posted work runs on a later turn of the loop of the
// thread that owns this object, delayed work on a single-shot timer that can be cancelled.
class QtMainQueue final : public QObject, public core::MainQueue {
    Q_OBJECT
public:
    explicit QtMainQueue(QObject* parent = nullptr);

    void post(Work work) override;
    Cancel postAfter(double seconds, Work work) override;
};

} // namespace vantrel::app
