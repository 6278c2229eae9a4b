#include "app/platform/KdeOutputsWatch.h"

#include "platform/wayland/kwin/KdeOutputDevices.h"

namespace vantrel::app {
namespace {

// A new KWin takes a moment to offer its outputs; tried this often until it does.
constexpr int reconnectIntervalMs = 500;

} // namespace

KdeOutputsWatch::KdeOutputsWatch(kwin::KdeOutputDevices& outputs, QObject* parent)
    : QObject(parent)
    , outputs_(outputs)
{
    reconnect_.setInterval(reconnectIntervalMs);
    connect(&reconnect_, &QTimer::timeout, this, [this] {
        // The old descriptor is closed by the reconnection: its pump goes first.
        pump_.reset();
        if (outputs_.reconnect()) {
            reconnect_.stop();
            watch();
        }
    });
    watch();
}

void KdeOutputsWatch::watch()
{
    pump_ = std::make_unique<FdEventPump>(outputs_.fd(), [this] { outputs_.dispatch(); }, [this] {
        if (outputs_.isOpen())
            return true;
        reconnect_.start();
        return false;
    });
}

} // namespace vantrel::app
