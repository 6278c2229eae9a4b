#pragma once

#include "core/displays/DisplaySource.h"
#include "core/shortcuts/KeyGrabSystem.h"
#include "core/windows/WindowBackend.h"

namespace vantrel::platform {

// Stands in for the window system where there is none we can work with (no X display, or a
// Wayland compositor without support): no permission, no windows, no displays, no shortcuts.
class NoWindowBackend : public core::WindowBackend {
public:
    core::PermissionState permission(bool) override { return core::PermissionState::needsAccessibility; }
    using WindowBackend::liveWindows;
    std::vector<core::LiveWindow> liveWindows(const std::optional<core::BundleIdSet>&) override { return {}; }
    core::MoveReport setFrames(const std::vector<core::WindowMove>&) override { return {.windowSystemLost = true}; }
};

class NoDisplays : public core::DisplaySource {
public:
    std::vector<core::DisplayInfo> currentDisplays() override { return {}; }
    void start(EventHandler) override {}
    void stop() override {}
};

class NoKeyGrabs : public core::KeyGrabSystem {
public:
    bool installHandler(Handler) override { return true; }
    // Nothing can be grabbed, and nothing is refused either: the assignment is only stored.
    std::optional<Ref> registerHotKey(std::uint32_t, std::uint32_t, core::HotKeyId) override { return ++next_; }
    void unregisterHotKey(Ref) override {}

private:
    Ref next_ = 0;
};

} // namespace vantrel::platform
