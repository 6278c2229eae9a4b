/*
 * Adapts the running application's AppModel to cli::CommandHost, so commands arriving over the
 * control socket use the model's store, controller, backend and display monitor. Most methods
 * forward to a single model accessor. The constructor installs a scope override on the model and
 * the destructor removes it, so the model is never left holding a callback into a destroyed host.
 */
#include "app/control/AppCommandHost.h"

#include "app/model/AppModel.h"
#include "translation/Translation.h"

namespace vantrel::app {

AppCommandHost::AppCommandHost(AppModel& model)
    : model_(model)
{
    // The model's controller reads the scope through this, so that a command's
    // --all-desktops / --current-desktop wins over the switch while it runs.
    model.setScopeOverride([this] { return scopeOverride(); });
}

AppCommandHost::~AppCommandHost()
{
    // The override lambda captures this, so it must be cleared before the host goes while the
    // model lives on.
    model_.setScopeOverride(nullptr);
}

core::WorkspaceStore& AppCommandHost::store()
{
    return model_.store();
}

core::WorkspaceController& AppCommandHost::controller()
{
    return model_.controller();
}

std::vector<core::LiveWindow> AppCommandHost::liveWindows()
{
    return model_.backend().liveWindows();
}

std::optional<std::vector<core::OnScreenWindow>> AppCommandHost::onScreenWindows()
{
    return model_.onScreenWindows();
}

std::vector<core::DisplayInfo> AppCommandHost::displays()
{
    return model_.monitor().currentDisplays();
}

bool AppCommandHost::crossDesktopSetting() const
{
    return model_.crossDesktop();
}

bool AppCommandHost::autoApplyEnabled() const
{
    return model_.autoApply();
}

core::OutcomeText::Translate AppCommandHost::translator() const
{
    // Hands over the translation function itself, not a translated text; commands translate their
    // outcomes with it.
    return translation::translateText;
}

void AppCommandHost::launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                                   LaunchDone done)
{
    // `done` is called exactly once: through the model's callback when a launch starts, or below
    // with nullopt when the model does not launch.
    const bool launching = model_.launchMissing(workspace, movedAtOnce, scope,
                                               [done](const core::LaunchOutcome& outcome) { done(outcome); });
    if (!launching)
        done(std::nullopt);
}

void AppCommandHost::whenStoreWritable(std::function<void()> change)
{
    model_.whenWritable(std::move(change));
}

void AppCommandHost::changed(const cli::CommandEffect& effect)
{
    // Lets the model refresh its list and status line from what the command changed and reported.
    model_.commandFinished(effect.storeChanged, effect.statusTexts);
}

} // namespace vantrel::app
