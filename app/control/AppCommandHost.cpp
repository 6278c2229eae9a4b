#include "app/control/AppCommandHost.h"

#include "app/model/AppModel.h"
#include "app/model/Translation.h"

namespace vantrel::app {

AppCommandHost::AppCommandHost(AppModel& model)
    : model(model)
{
    // The model's controller reads the scope through this, so that a command's
    // --all-desktops / --current-desktop wins over the switch while it runs.
    model.setScopeOverride([this] { return scopeOverride(); });
}

AppCommandHost::~AppCommandHost()
{
    model.setScopeOverride(nullptr);
}

core::WorkspaceStore& AppCommandHost::store()
{
    return model.store();
}

core::WorkspaceController& AppCommandHost::controller()
{
    return model.controller();
}

std::vector<core::LiveWindow> AppCommandHost::liveWindows()
{
    return model.backend().liveWindows();
}

std::optional<std::vector<core::OnScreenWindow>> AppCommandHost::onScreenWindows()
{
    return model.onScreenWindows();
}

std::vector<core::DisplayInfo> AppCommandHost::displays()
{
    return model.monitor().currentDisplays();
}

bool AppCommandHost::crossDesktopSetting() const
{
    return model.crossDesktop();
}

bool AppCommandHost::autoApplyEnabled() const
{
    return model.autoApply();
}

core::OutcomeText::Translate AppCommandHost::translator() const
{
    return translateText;
}

void AppCommandHost::launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                                   LaunchDone done)
{
    const bool launching = model.launchMissing(workspace, movedAtOnce, scope,
                                               [done](const core::LaunchOutcome& outcome) { done(outcome); });
    if (!launching)
        done(std::nullopt);
}

void AppCommandHost::changed(const cli::CommandEffect& effect)
{
    model.commandFinished(effect.storeChanged, effect.statusTexts);
}

} // namespace vantrel::app
