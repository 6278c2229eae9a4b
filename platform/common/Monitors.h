#pragma once

#include "core/records/DisplayInfo.h"

#include <string>
#include <vector>

namespace vantrel::platform {

// One monitor as the display server describes it (a RandR monitor on X11, an output device on
// Wayland).
struct MonitorDescription {
    std::string monitorName; // the monitor's name (RandR's name atom; the connector on Wayland)
    std::string connector;   // name of its first output; empty without outputs
    std::string edid;        // EDID bytes of that output; empty without one
    core::Rect frame;
    bool primary = false;
};

// The displays of these monitors, in the same order. Identifier: derived from the EDID (see
// displayIdentifier), with the connector name mixed in when two connected monitors would
// otherwise share one; "display-" and the monitor's name without an EDID. The same monitor gets the same identifier on X11 and on Wayland, so a layout saved in one
// session matches in the other. Main: the primary monitor, else the one at the origin, else the
// first. Name: the EDID's monitor name, else the connector's, else the monitor's.
std::vector<core::DisplayInfo> displaysOf(const std::vector<MonitorDescription>& monitors);

} // namespace vantrel::platform
