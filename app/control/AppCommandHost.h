#pragma once

#include "cli/CommandHost.h"

namespace vantrel::app {

class AppModel;

// The command line's commands, run inside the running application on its own store, backend and
// shortcuts, so that the application stays the only writer of the workspace file and its list and
// status line follow at once.
class AppCommandHost final : public cli::CommandHost {
public:
    explicit AppCommandHost(AppModel& model);
    ~AppCommandHost() override;

    core::WorkspaceStore& store() override;
    core::WorkspaceController& controller() override;
    std::vector<core::LiveWindow> liveWindows() override;
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows() override;
    std::vector<core::DisplayInfo> displays() override;
    bool crossDesktopSetting() const override;
    bool autoApplyEnabled() const override;
    core::OutcomeText::Translate translator() const override;
    // Goes on from the event loop; the panel's status line shows the progress and the outcome,
    // which also goes to `done`.
    void launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                       LaunchDone done) override;
    void whenStoreWritable(std::function<void()> change) override;
    void changed(const cli::CommandEffect& effect) override;
    std::optional<platform::WindowSystem> unsupportedDesktop() override { return unsupported_; }
    void setUnsupportedDesktop(platform::WindowSystem system) { unsupported_ = system; }

private:
    AppModel& model_;
    std::optional<platform::WindowSystem> unsupported_;
};

} // namespace vantrel::app
