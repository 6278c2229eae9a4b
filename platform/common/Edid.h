#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// What a monitor's EDID tells about it.
struct Edid {
    std::uint16_t vendor = 0;  // packed manufacturer letters, bytes 8–9
    std::uint16_t product = 0; // bytes 10–11
    std::uint32_t serial = 0;  // bytes 12–15; 0 when the maker left it out
    std::string monitorName;   // the monitor-name descriptor (0xFC), trimmed; may be empty

    // Nothing when `bytes` is not an EDID (too short or without the fixed header).
    static std::optional<Edid> parse(std::string_view bytes);
};

// A stable identifier in UUID text form (upper-case 8-4-4-4-12 hex) derived from the EDID: from
// vendor, product and serial, or from all the bytes when the serial is 0. `salt`, when not
// empty, is mixed in — used with the connector name to tell apart two identical monitors.
std::string displayIdentifier(std::string_view edidBytes, std::string_view salt = {});

} // namespace vantrel::platform
