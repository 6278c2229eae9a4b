#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vantrel::app {

// Watches a display connection's descriptor from Qt's event loop and lets the connection
// dispatch what arrived, so that its events (display changes, grabbed key presses) are handled on
// the main thread without a thread or a poll loop of our own.
class FdEventPump final : public QObject {
    Q_OBJECT
public:
    // `stillOpen`, when given, is asked after each dispatch: once the connection is lost (its
    // server ended) the descriptor stays readable for ever, so it is no longer watched.
    FdEventPump(int fd, std::function<void()> dispatchPending, std::function<bool()> stillOpen = nullptr,
                QObject* parent = nullptr);

    // Dispatches what is already queued on the connection (events read by a reply wait do not
    // make the descriptor readable again).
    void dispatchNow();

private:
    QSocketNotifier* notifier_;
    std::function<void()> dispatchPending_;
    std::function<bool()> stillOpen_;
};

} // namespace vantrel::app
