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
        handler_ = std::move(onEvent);
    }

    void stop() override
    {
        ++stops;
        handler_ = nullptr;
    }

    // Delivers a raw event as the platform would; false when nobody listens.
    bool emit(core::DisplayEvent event) const
    {
        if (!handler_)
            return false;
        const EventHandler current = handler_;
        current(event);
        return true;
    }

    bool listening() const { return static_cast<bool>(handler_); }

    int reads = 0;
    int starts = 0;
    int stops = 0;

private:
    EventHandler handler_;
};

} // namespace vantrel::fakes
