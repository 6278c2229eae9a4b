#pragma once

#include "core/records/DisplayInfo.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::core {

// Why the display list is offered again.
enum class DisplayEvent { reconfigured, wake };

std::string_view rawValue(DisplayEvent event);
std::optional<DisplayEvent> displayEventFromRaw(std::string_view raw);

// The platform's displays: the connected list, and raw change events (display reconfiguration,
// wake). The platform layer filters out begin-of-change announcements before calling `onEvent`.
class DisplaySource {
public:
    using EventHandler = std::function<void(DisplayEvent)>;

    virtual ~DisplaySource() = default;

    // The active displays, in the platform's order, read anew on every call.
    virtual std::vector<DisplayInfo> currentDisplays() = 0;

    // Starts calling `onEvent` for every raw change; `stop` ends it.
    virtual void start(EventHandler onEvent) = 0;
    virtual void stop() = 0;
};

} // namespace vantrel::core
