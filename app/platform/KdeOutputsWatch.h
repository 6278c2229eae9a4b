#pragma once

#include "app/platform/FdEventPump.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace vantrel::kwin {
class KdeOutputDevices;
}

namespace vantrel::app {

// Pumps KWin's output devices from Qt's event loop. When KWin restarts, the connection to it is
// lost: the watch connects to the new KWin once it answers, so that display changes keep reaching
// the automatic apply for the rest of the session.
class KdeOutputsWatch final : public QObject {
    Q_OBJECT
public:
    explicit KdeOutputsWatch(kwin::KdeOutputDevices& outputs, QObject* parent = nullptr);

private:
    void watch();

    kwin::KdeOutputDevices& outputs_;
    std::unique_ptr<FdEventPump> pump_;
    QTimer reconnect_;
};

} // namespace vantrel::app
