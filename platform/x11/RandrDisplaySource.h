#pragma once

#include "core/displays/DisplaySource.h"
#include "platform/common/Monitors.h"
#include "platform/x11/Connection.h"

#include <optional>

namespace vantrel::x11 {

using platform::MonitorDescription;
using platform::displaysOf;

// The displays as RandR 1.5 monitors, and their changes.
//
// Each active monitor is one display, in the server's order. Identifier: derived from the EDID of
// the monitor's first output (see displayIdentifier), with the connector name mixed in when two
// connected monitors would otherwise share one; "display-" and the monitor's name without an
// EDID. Main: the primary monitor, else the one at the origin, else the first. Name: the EDID's
// monitor name, else the connector's, else the monitor's. Frames are in root coordinates.
//
// Changes: RandR screen, CRTC and output notifications, and the root window's ConfigureNotify —
// adding or deleting a monitor (xrandr --setmonitor / --delmonitor) sends only the latter.
class RandrDisplaySource : public core::DisplaySource {
public:
    explicit RandrDisplaySource(Connection& connection);
    ~RandrDisplaySource() override;

    std::vector<core::DisplayInfo> currentDisplays() override;
    void start(EventHandler onEvent) override;
    void stop() override;

private:
    void handle(const xcb_generic_event_t& event);

    Connection& connection_;
    bool hasMonitors_ = false; // RandR 1.5 is there
    std::uint8_t firstEvent_ = 0;
    std::optional<Connection::ListenerId> listener_;
    EventHandler onEvent_;
};

} // namespace vantrel::x11
