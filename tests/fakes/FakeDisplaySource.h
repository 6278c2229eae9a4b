#pragma once

#include "core/displays/DisplaySource.h"

#include <utility>
#include <vector>

namespace vantrel::fakes {

// Displays set by the test, and raw change events emitted on demand.
class FakeDisplaySource : public core::DisplaySource {
public:
    std::vector<core::DisplayInfo> displays;

    std::vector<core::DisplayInfo> currentDisplays() override
    {
        ++reads;
        return displays;
    }

    void start(EventHandler onEvent) override
    {
        ++starts;
        handler = std::move(onEvent);
    }

    void stop() override
    {
        ++stops;
        handler = nullptr;
    }

    // Delivers a raw event as the platform would; false when nobody listens.
    bool emit(core::DisplayEvent event) const
    {
        if (!handler)
            return false;
        const EventHandler current = handler;
        current(event);
        return true;
    }

    bool listening() const { return static_cast<bool>(handler); }

    int reads = 0;
    int starts = 0;
    int stops = 0;

private:
    EventHandler handler;
};

} // namespace vantrel::fakes
