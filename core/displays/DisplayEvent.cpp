/*
 * Converts display events to and from their raw names; each event round-trips through its string.
 */
#include "core/displays/DisplaySource.h"

namespace vantrel::core {

std::string_view rawValue(DisplayEvent event)
{
    switch (event) {
    case DisplayEvent::reconfigured:
        return "reconfigured";
    case DisplayEvent::wake:
        return "wake";
    }
    // A value outside both cases reads as reconfigured.
    return "reconfigured";
}

std::optional<DisplayEvent> displayEventFromRaw(std::string_view raw)
{
    if (raw == "reconfigured")
        return DisplayEvent::reconfigured;
    if (raw == "wake")
        return DisplayEvent::wake;
    return std::nullopt;
}

} // namespace vantrel::core
