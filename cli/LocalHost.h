#pragma once

#include "cli/CommandHost.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantrel::x11 {
class Connection;
}

namespace vantrel::cli {

// The host of vantrelctl when no tray application runs: the user's workspace file, the X display
// of this process and the tray application's "crossDesktopApply" setting. The X connection is
// opened on first need, so commands that only read the store work without a display.
class LocalHost : public CommandHost {
public:
    struct Locations {
        std::optional<std::filesystem::path> storeFile; // nothing: the user's store (its folder is created)
        std::optional<std::filesystem::path> settingsFile; // nothing: the setting reads as false
        std::optional<std::string> display;                // nothing: $DISPLAY
    };

    // The default locations: the store's default file, $XDG_CONFIG_HOME/Vantrel/Vantrel.conf, $DISPLAY.
    LocalHost();
    explicit LocalHost(Locations locations);
    ~LocalHost() override;

    LocalHost(const LocalHost&) = delete;
    LocalHost& operator=(const LocalHost&) = delete;

    core::WorkspaceStore& store() override;
    core::WorkspaceController& controller() override;
    std::vector<core::LiveWindow> liveWindows() override;
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows() override;
    WindowsOnScreen windowsAndOnScreen() override;
    std::vector<core::DisplayInfo> displays() override;
    bool crossDesktopSetting() const override;
    // Waits for the started applications' windows (this process may wait).
    void launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                       LaunchDone done) override;
    core::OutcomeText::Translate translator() const override { return translate_; }
    std::optional<platform::WindowSystem> unsupportedDesktop() override;
    std::optional<std::string> windowSystemProblem() override;

    // The translation of the status texts (none keeps them Japanese).
    void setTranslator(core::OutcomeText::Translate translator) { translate_ = translator; }

    // The X connection, opened if needed; null without a display. For counting round trips.
    const x11::Connection* connection();

private:
    std::optional<std::vector<core::OnScreenWindow>> onScreenOfListing();

    struct Impl;
    std::unique_ptr<Impl> d_;
    core::OutcomeText::Translate translate_ = nullptr;
};

} // namespace vantrel::cli
