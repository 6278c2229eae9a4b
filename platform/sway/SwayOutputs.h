#pragma once

#include "core/displays/DisplaySource.h"
#include "platform/sway/SwayIpc.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::sway {

// sway's active outputs (`get_outputs`) as displays, with the identifiers the X11 and KWin layers
// give the same monitors: from the EDID the kernel shows for the output's connector, where it is
// readable. sway sends no event when outputs change: the owner reports changes it learns
// elsewhere (the application from Qt's screens) through `changed`.
class SwayOutputs : public core::DisplaySource {
public:
    // `drmFolder`: where the connectors' EDIDs are looked for.
    explicit SwayOutputs(SwayIpc& ipc, std::filesystem::path drmFolder = "/sys/class/drm");

    std::vector<core::DisplayInfo> currentDisplays() override;
    void start(EventHandler onEvent) override { onEvent_ = std::move(onEvent); }
    void stop() override { onEvent_ = nullptr; }

    // Tells the handler that the outputs may have changed.
    void changed();

private:
    std::string edidOf(const std::string& connector) const;

    SwayIpc& ipc_;
    std::filesystem::path drmFolder_;
    EventHandler onEvent_;
};

} // namespace vantrel::sway
