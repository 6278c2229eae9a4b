/*
 * Turns the display server's monitor list into display records: identifiers from the EDID, then
 * made distinct with the connector where an EDID identifier repeats, and finally the choice of the
 * main display.
 */
#include "platform/common/Monitors.h"

#include "platform/common/Edid.h"

#include <map>

namespace vantrel::platform {

std::vector<core::DisplayInfo> displaysOf(const std::vector<MonitorDescription>& monitors)
{
    std::vector<core::DisplayInfo> displays;
    std::map<std::string, int> uses;
    for (const MonitorDescription& m : monitors) {
        const auto edid = Edid::parse(m.edid);
        // Without a parseable EDID, the identifier is "display-" plus the monitor's name, and such
        // identifiers are never salted.
        std::string uuid = edid ? displayIdentifier(m.edid) : "display-" + m.monitorName;
        // Counts how many monitors share each identifier, for the second pass.
        ++uses[uuid];
        std::string name = edid && !edid->monitorName.empty() ? edid->monitorName
            : !m.connector.empty()                            ? m.connector
                                                              : m.monitorName;
        displays.push_back({std::move(uuid), m.frame, false, std::move(name)});
    }
    // Two identical monitors (same EDID): each identified with its connector as well.
    for (std::size_t i = 0; i < displays.size(); ++i) {
        // Example: two identical panels on DP-1 and DP-2 both count 2, so each is derived again
        // with its connector as salt; the map still holds the unsalted keys.
        if (Edid::parse(monitors[i].edid) && uses[displays[i].uuid] > 1)
            displays[i].uuid = displayIdentifier(monitors[i].edid, monitors[i].connector);
    }

    std::size_t main = 0;
    bool found = false;
    for (std::size_t i = 0; i < monitors.size() && !found; ++i) {
        if (monitors[i].primary) {
            main = i;
            found = true;
        }
    }
    // Reached only when no monitor is primary; with none at the origin either, main stays 0, the
    // first.
    for (std::size_t i = 0; i < monitors.size() && !found; ++i) {
        if (monitors[i].frame.x == 0 && monitors[i].frame.y == 0) {
            main = i;
            found = true;
        }
    }
    if (!displays.empty())
        displays[main].isMain = true;
    return displays;
}

} // namespace vantrel::platform
