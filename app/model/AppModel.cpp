#include "app/model/AppModel.h"

#include "app/model/ApplyUndoOffer.h"
#include "app/model/DeleteUndo.h"
#include "app/model/LaunchServices.h"
#include "app/model/OverwriteQuestion.h"
#include "app/model/PermissionStatus.h"
#include "app/model/PreviewPanel.h"
#include "app/model/Renaming.h"
#include "app/model/ShortcutEditing.h"
#include "app/model/ShortcutRecording.h"
#include "translation/Translation.h"
#include "app/model/UpdateSettingsObject.h"
#include "app/model/WorkspaceListModel.h"
#include "app/platform/Autostart.h"
#include "core/common/Overloaded.h"
#include "core/engine/OutcomeText.h"
#include "core/records/DisplaySignature.h"
#include "core/text/Text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <variant>

namespace vantrel::app {

namespace {

constexpr const char* crossDesktopKey = "crossDesktopApply";
// Stored the other way round, so that a missing key leaves the notifications on.
constexpr const char* quietAutoApplyKey = "quietAutoApply";

} // namespace

QVariantMap AppModel::entryOf(const core::Workspace& workspace)
{
    return {
        {QStringLiteral("name"), QString::fromStdString(workspace.name)},
        {QStringLiteral("shortcut"),
         workspace.hotKey ? QString::fromStdString(workspace.hotKey->displayString()) : QString()},
        {QStringLiteral("hasHotKey"), workspace.hotKey.has_value()},
        {QStringLiteral("windowCount"), static_cast<qlonglong>(workspace.windows.size())},
        {QStringLiteral("launchMissingApps"), workspace.launchMissingApps},
        {QStringLiteral("placeOpeningWindows"), workspace.placeOpeningWindows},
        {QStringLiteral("autoApplyChoice"), workspace.autoApplyChoice},
    };
}

AppModel::AppModel(AppPlatform platform, QObject* parent)
    : QObject(parent)
    , queue_(platform.queue)
    , defaults_(platform.defaults)
    , launch_(platform.launch)
    , backend_(platform.backend)
    , onScreen_(std::move(platform.onScreen))
    , self_(std::make_shared<AppModel*>(this))
{
    // 1. Published state; the one persisted switch comes from the user's settings.
    crossDesktop_ = defaults_.boolValue(crossDesktopKey);
    notifyAutoApply_ = !defaults_.boolValue(quietAutoApplyKey);
    closeMenu_ = [] {};
    permission_ = new PermissionStatus(*this, queue_, backend_, this);

    // 2.–3. The updater bridge is the launch services' own; the first-run flow on the settings.
    onboarding_ = std::make_unique<core::OnboardingFlow>(defaults_);

    // 4. Store (reads the file once), display monitor, hot keys.
    store_ = std::make_unique<core::WorkspaceStore>(platform.workspaceFile);
    // Nothing on the event loop waits for the lock: the change queue waits on later turns.
    store_->setLockPatience(std::chrono::milliseconds(0));
    changes_ = std::make_unique<core::StoreChangeQueue>(*store_, queue_);
    monitor_ = std::make_unique<core::DisplayMonitor>(platform.displays, queue_, displayDebounce);
    hotKeys_ = std::make_unique<core::HotKeyManager>(platform.keyGrabs, queue_);

    // 5. Update settings on the updater bridge.
    updates_ = std::make_unique<core::UpdateSettings>(launch_.updater());
    updatesObject_ = new UpdateSettingsObject(*updates_, this);

    // 6. There is no activation policy to set: a tray application has no taskbar entry.

    // 7. The list.
    workspaces_ = store_->workspaces();
    rows_ = new WorkspaceListModel(&AppModel::entryOf, this);
    rows_->update(workspaces_);

    // 8. The controller.
    auto scope = [this] {
        if (scopeOverride_) {
            if (const auto forced = scopeOverride_())
                return *forced;
        }
        return crossDesktop_ ? core::DesktopScope::acrossDesktops : core::DesktopScope::currentOnly;
    };
    core::DisplaysProvider displays = [this] { return monitor_->currentDisplays(); };
    core::OnScreenProvider onScreen = [this] { return onScreenWindows(); };
    controller_ = std::make_unique<core::WorkspaceController>(*store_, backend_, *hotKeys_, scope,
                                                              core::PermissionState::ready,
                                                              displays, onScreen);
    if (platform.windowWatch) {
        sharedWatch_ = std::make_unique<core::SharedWindowWatch>(*platform.windowWatch);
        launchingWatch_ = sharedWatch_->client();
        placingWatch_ = sharedWatch_->client();
        openingPlacer_ = std::make_unique<core::OpeningWindowPlacer>(backend_, *placingWatch_, queue_, displays);
    }
    if (platform.appLauncher) {
        launching_ = std::make_unique<core::LaunchingApply>(backend_, *platform.appLauncher, queue_, scope,
                                                            displays, onScreen);
        launching_->watchWindowsWith(launchingWatch_.get());
    }
    connectedSignature_ = core::signature(monitor_->currentDisplays());
    followOpeningWindows();

    // 9. Display changes.
    std::weak_ptr<AppModel*> weak = self_;
    changes_->onWaitingChanged = [weak](bool waiting) {
        if (const auto model = weak.lock(); model && waiting)
            (*model)->setStatus(QCoreApplication::translate(
                "AppModel", "ほかのプログラムが配置ファイルを使用中です。空くのを待っています…"));
    };
    monitor_->onChange = [weak](core::DisplayEvent, const std::vector<core::DisplayInfo>& now) {
        if (const auto model = weak.lock())
            (*model)->displaysChanged(now);
    };
    monitor_->start();

    // 10. Shortcuts.
    hotKeys_->onTrigger = [weak](const std::string& name) {
        if (const auto model = weak.lock())
            (*model)->shortcutTriggered(name);
    };

    // 11. Register the saved shortcuts.
    controller_->refreshHotKeys();
    reportRefusedShortcuts();
    // The panel's interactions: the undo of a delete, the per-layout panels, the overwrite
    // question, and no grabs while a shortcut is recorded.
    deletion_ = new DeleteUndo(*this, queue_, this);
    applyUndo_ = new ApplyUndoOffer(*this, platform.notifications, this);
    controller_->onUndoRecordChanged = [weak](const std::optional<core::ApplyUndoRecord>& record) {
        if (const auto model = weak.lock())
            (*model)->applyUndo_->recordChanged(record.has_value());
    };
    preview_ = new PreviewPanel(*this, this);
    renaming_ = new Renaming(*this, this);
    shortcutEditing_ = new ShortcutEditing(*this, this);
    overwriteQuestion_ = new OverwriteQuestion(*this, this);
    new ShortcutRecording(*this, this);

    // 12. The launch step, after construction has returned.
    queue_.post([weak] {
        if (const auto model = weak.lock())
            (*model)->launchStep();
    });

    // 13. The permission poll runs while the permission is missing (see PermissionStatus), so
    // that an idle application with the permission wakes up for nothing.
}

AppModel::~AppModel()
{
    if (controller_)
        controller_->onUndoRecordChanged = nullptr;
    if (monitor_)
        monitor_->onChange = nullptr;
    if (hotKeys_)
        hotKeys_->onTrigger = nullptr;
    if (updates_)
        updates_->onChange = nullptr;
    // Changes still waiting for the lock are dropped with the model.
    changes_.reset();
    // The controller refers to the store and the hot keys: it goes first.
    controller_.reset();
}

// --- State ---------------------------------------------------------------------------------------

void AppModel::setAutoApply(bool on)
{
    if (autoApply_ == on)
        return;
    autoApply_ = on;
    emit autoApplyChanged();
}

void AppModel::setCrossDesktop(bool on)
{
    // Every assignment is written, so that the file always holds what the panel shows.
    defaults_.setBoolValue(crossDesktopKey, on);
    if (crossDesktop_ == on)
        return;
    crossDesktop_ = on;
    emit crossDesktopChanged();
}

void AppModel::setNotifyAutoApply(bool on)
{
    defaults_.setBoolValue(quietAutoApplyKey, !on);
    if (notifyAutoApply_ == on)
        return;
    notifyAutoApply_ = on;
    emit notifyAutoApplyChanged();
}

void AppModel::setStatus(const QString& text)
{
    // The undo offer belongs to the apply outcome beside it.
    if (applyUndo_)
        applyUndo_->withdraw();
    if (status_ == text)
        return;
    status_ = text;
    emit statusChanged();
}

void AppModel::reloadWorkspaces()
{
    workspaces_ = store_->workspaces();
    rows_->update(workspaces_);
    emit workspacesChanged();
    followOpeningWindows();
}

void AppModel::followOpeningWindows()
{
    if (!openingPlacer_)
        return;
    const auto chosen = core::OpeningWindowPlacer::choose(workspaces_, connectedSignature_, appliedLast_);
    openingPlacer_->follow(chosen ? std::optional(workspaces_[*chosen]) : std::nullopt);
}

bool AppModel::reportUnwritten()
{
    const auto error = store_->lastWriteError();
    if (error == core::WorkspaceStore::WriteError::none)
        return false;
    setStatus(core::OutcomeText::fixed(error == core::WorkspaceStore::WriteError::busy ? core::OutcomeText::fileBusy
                                                                                        : core::OutcomeText::notWritten,
                                       translation::translateText));
    return true;
}

std::optional<std::vector<core::OnScreenWindow>> AppModel::onScreenWindows() const
{
    if (!onScreen_)
        return std::nullopt;
    return onScreen_();
}

void AppModel::reportNameTooLong()
{
    setStatus(QCoreApplication::translate("AppModel", "名前が長すぎます（%1文字まで）")
                  .arg(static_cast<qulonglong>(core::WorkspaceStore::maxNameLength)));
}

bool AppModel::whenWritable(std::function<void()> change)
{
    return changes_->run([this, change = std::move(change)] {
        change();
        // A broken file found in place was kept beside it: the user hears where, over what the
        // change itself said.
        if (const auto& aside = store_->lastSetAside()) {
            unreadableWarned_ = false;
            setStatus(QCoreApplication::translate("AppModel", "配置ファイルを読み込めなかったため、%1 として保管しました")
                          .arg(QString::fromStdString(aside->string())));
        }
    });
}

void AppModel::closeMenu()
{
    if (closeMenu_)
        closeMenu_();
}

void AppModel::setCloseMenu(std::function<void()> close)
{
    closeMenu_ = close ? std::move(close) : [] {};
}

void AppModel::setScopeOverride(std::function<std::optional<core::DesktopScope>()> override)
{
    scopeOverride_ = std::move(override);
}

// --- Launch step --------------------------------------------------------------------------------

void AppModel::launchStep()
{
    if (launch_.offerMoveIfNeeded())
        return; // the moved copy is starting and this process ends
    launch_.startUpdater();

    // The system's own request only once the user has been through the introduction; on a first
    // run the onboarding window asks instead.
    const core::PermissionState state = backend_.permission(onboarding_->isCompleted());
    permission_->setState(state);
    controller_->setPermission(state);

    if (onboarding_->shouldShowOnLaunch()) {
        std::weak_ptr<AppModel*> weak = self_;
        queue_.post([weak] {
            const auto model = weak.lock();
            if (!model)
                return;
            AppModel& self = **model;
            self.closeMenu();
            self.onboarding_->restart();
            self.launch_.showOnboarding(self, *self.onboarding_);
        });
    }
}

// --- Event paths ----------------------------------------------------------------------------------

void AppModel::shortcutTriggered(const std::string& name)
{
    for (const core::Workspace& workspace : workspaces_) {
        if (workspace.name == name) {
            applyWorkspace(workspace, workspace.launchMissingApps);
            return;
        }
    }
}

void AppModel::displaysChanged(const std::vector<core::DisplayInfo>& displays)
{
    ++displayRevision_;
    connectedSignature_ = core::signature(displays);
    emit displaysUpdated();
    // Only a layout the user turned launching on for starts anything after a display change.
    const auto matched = autoApply_ ? store_->match(core::signature(displays)) : std::nullopt;
    const bool launch = matched && matched->launchMissingApps;
    auto report = reportLater(launch ? matched : std::nullopt);
    std::weak_ptr<AppModel*> weak = self_;
    controller_->applyAfterDisplayChangeAsync(displays, autoApply_, [weak, report](const core::ApplyOutcome& outcome) {
        report(outcome);
        // Windows moved without the user asking: say which layout did it, with the way back.
        const auto model = weak.lock();
        const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value);
        if (model && applied && applied->moved > 0 && (*model)->notifyAutoApply_)
            (*model)->applyUndo_->notifyAutomatic(QString::fromStdString(applied->name), applied->moved);
    });
    if (matched)
        appliedLast_ = matched->name;
    followOpeningWindows();
}

void AppModel::applyWorkspace(const core::Workspace& workspace, bool launch)
{
    controller_->applyAsync(workspace, reportLater(launch ? std::optional(workspace) : std::nullopt));
    appliedLast_ = workspace.name;
    followOpeningWindows();
}

bool AppModel::launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce,
                             std::optional<core::DesktopScope> scope, core::LaunchingApply::FinishedHandler finished)
{
    if (!launching_)
        return false;
    std::weak_ptr<AppModel*> weak = self_;
    launching_->start(
        workspace, movedAtOnce,
        [weak](const core::LaunchProgress& progress) {
            if (const auto model = weak.lock())
                (*model)->setStatus(core::OutcomeText::forLaunchProgress(progress, translation::translateText));
        },
        [weak, finished = std::move(finished)](const core::LaunchOutcome& outcome) {
            if (const auto model = weak.lock())
                (*model)->setStatus(core::OutcomeText::forLaunch(outcome, translation::translateText));
            if (finished)
                finished(outcome);
        },
        scope);
    return true;
}

// --- Reports --------------------------------------------------------------------------------------

bool AppModel::report(const core::SaveOutcome& outcome)
{
    permission_->setState(controller_->permission());
    return std::visit(
        core::Overloaded{
            [&](const core::SaveOutcome::Saved&) {
                reloadWorkspaces();
                overwriteQuestion_->cancel();
                if (reportUnwritten())
                    return false; // the name stays in the field for another try
                if (const auto text = core::OutcomeText::forSave(outcome, translation::translateText))
                    setStatus(*text);
                reportRefusedShortcuts();
                return true;
            },
            [&](const core::SaveOutcome::NeedsPermission&) {
                if (const auto text = core::OutcomeText::forSave(outcome, translation::translateText))
                    setStatus(*text);
                else
                    setStatus(QString());
                return false;
            },
            [&](const core::SaveOutcome::NeedsOverwrite& overwrite) {
                overwriteQuestion_->setName(overwrite.existing);
                return false;
            },
            [&](const core::SaveOutcome::EmptyName&) { return true; },
        },
        outcome.value);
}

void AppModel::report(const core::ApplyOutcome& outcome)
{
    permission_->setState(controller_->permission());
    setStatus(core::OutcomeText::forApply(outcome, translation::translateText));
    const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value);
    if (applied && applied->moved > 0)
        applyUndo_->offer();
}

core::WorkspaceController::ApplyDone AppModel::reportLater(std::optional<core::Workspace> thenLaunch)
{
    // The event loop keeps running while the window manager carries out the moves; the outcome
    // is shown when it is known, if the model is still there. With `thenLaunch`, the layout's
    // missing applications are started once the windows already open are in place.
    std::weak_ptr<AppModel*> weak = self_;
    return [weak, thenLaunch = std::move(thenLaunch)](const core::ApplyOutcome& outcome) {
        const auto model = weak.lock();
        if (!model)
            return;
        (*model)->report(outcome);
        const auto* applied = std::get_if<core::ApplyOutcome::Applied>(&outcome.value);
        if (thenLaunch && applied)
            (*model)->launchMissing(*thenLaunch, applied->moved);
    };
}

void AppModel::reportRefusedShortcuts()
{
    if (const auto text = core::OutcomeText::refusedShortcuts(controller_->refusedShortcuts(), translation::translateText))
        setStatus(*text);
}

// --- Operations -----------------------------------------------------------------------------------

void AppModel::deleteWorkspace(const core::Workspace& workspace)
{
    whenWritable([this, workspace] {
        deletion_->remember(workspace);
        // Whatever the status line said (often the saved or applied note of this very layout) is
        // stale now; only what the delete itself reports may follow, beside the offer to undo it.
        setStatus(QString());
        controller_->deleteWorkspace(workspace.name);
        reloadWorkspaces();
        reportRefusedShortcuts();
        if (reportUnwritten())
            deletion_->dismiss(); // nothing was deleted
    });
}

void AppModel::menuDidClose()
{
    overwriteQuestion_->cancel();
    preview_->close();
    renaming_->close();
    shortcutEditing_->close();
}

void AppModel::commandFinished(bool storeChanged, const std::vector<std::string>& statusTexts)
{
    if (storeChanged) {
        reloadWorkspaces();
        // A layout removed or renamed from the command line takes its open panels with it.
        preview_->follow(workspaces_);
        renaming_->follow(workspaces_);
        shortcutEditing_->follow(workspaces_);
    }
    if (!statusTexts.empty())
        setStatus(statusTexts.back());
    permission_->setState(controller_->permission());
}

void AppModel::followStore()
{
    // Compared with the list shown rather than trusting reload() alone: a change of the panel
    // that wrote nothing (a refused rename) may already have read the other writer's file.
    store_->reload();
    // A hand edit that does not read as a layout list: the panel keeps the last good list, and
    // says so until the file reads again.
    const QString unreadable = QCoreApplication::translate(
        "AppModel", "配置ファイル %1 を読み込めません。直るまでは前の一覧のままです")
                                   .arg(QString::fromStdString(store_->file().string()));
    if (store_->fileUnreadable() && !unreadableWarned_) {
        unreadableWarned_ = true;
        setStatus(unreadable);
    } else if (!store_->fileUnreadable() && unreadableWarned_) {
        unreadableWarned_ = false;
        if (status_ == unreadable)
            setStatus(QString());
    }
    if (store_->workspaces() == workspaces_)
        return;
    controller_->refreshHotKeys();
    commandFinished(true, {});
    reportRefusedShortcuts();
}

// --- For the panel --------------------------------------------------------------------------------

std::optional<core::Workspace> AppModel::find(const QString& name) const
{
    if (const core::Workspace* workspace = listed(name))
        return *workspace;
    return std::nullopt;
}

const core::Workspace* AppModel::listed(const QString& name) const
{
    const std::string key = name.toStdString();
    for (const core::Workspace& workspace : workspaces_) {
        if (workspace.name == key)
            return &workspace;
    }
    return nullptr;
}

bool AppModel::requestSave(const QString& name)
{
    if (!core::WorkspaceStore::nameFits(name.toStdString())) {
        reportNameTooLong();
        return false;
    }
    // Waiting for the lock keeps the name in the field; the status line tells the outcome.
    const auto clear = std::make_shared<bool>(false);
    const bool now = whenWritable([this, clear, n = name.toStdString()] { *clear = report(controller_->requestSave(n)); });
    return now && *clear;
}

void AppModel::apply(const QString& name)
{
    if (const auto workspace = find(name))
        applyWorkspace(*workspace, workspace->launchMissingApps);
}

void AppModel::applyLaunching(const QString& name)
{
    if (const auto workspace = find(name))
        applyWorkspace(*workspace, true);
}

void AppModel::setLaunchMissingApps(const QString& name, bool on)
{
    setSwitch(name, &core::WorkspaceStore::setLaunchMissingApps, on);
}

void AppModel::setSwitch(const QString& name, bool (core::WorkspaceStore::*set)(bool, std::string_view), bool on)
{
    if (const auto workspace = find(name)) {
        whenWritable([this, set, on, stored = workspace->name] {
            if (((*store_).*set)(on, stored))
                reloadWorkspaces();
            reportUnwritten();
        });
    }
}

void AppModel::setPlaceOpeningWindows(const QString& name, bool on)
{
    setSwitch(name, &core::WorkspaceStore::setPlaceOpeningWindows, on);
}

void AppModel::setAutoApplyChoice(const QString& name, bool on)
{
    setSwitch(name, &core::WorkspaceStore::setAutoApplyChoice, on);
}

bool AppModel::sharesDisplays(const QString& name) const
{
    const core::Workspace* workspace = listed(name);
    if (!workspace)
        return false;
    return std::any_of(workspaces_.begin(), workspaces_.end(), [&](const core::Workspace& other) {
        return &other != workspace && core::sameSignature(other.displaySignature, workspace->displaySignature);
    });
}

void AppModel::overwrite(const QString& name)
{
    if (const auto workspace = find(name))
        whenWritable([this, stored = workspace->name] { report(controller_->save(stored)); });
}

void AppModel::deleteWorkspace(const QString& name)
{
    if (const auto workspace = find(name))
        deleteWorkspace(*workspace);
}

void AppModel::showIntroduction()
{
    closeMenu();
    onboarding_->restart();
    launch_.showOnboarding(*this, *onboarding_);
}

void AppModel::installCloseMenu(QWindow* window)
{
    QPointer<QWindow> weak(window);
    setCloseMenu([weak] {
        if (weak)
            weak->hide();
    });
}

void AppModel::quit()
{
    emit quitRequested();
    QCoreApplication::quit();
}

bool AppModel::isBlank(const QString& text) const
{
    return core::text::trimmed(text.toStdString()).empty();
}

// --- Property readers -------------------------------------------------------------------------

QVariantList AppModel::workspaceList() const
{
    QVariantList list;
    list.reserve(static_cast<qsizetype>(workspaces_.size()));
    for (const core::Workspace& workspace : workspaces_)
        list.append(entryOf(workspace));
    return list;
}

QObject* AppModel::workspaceRowsObject() const
{
    return rows_;
}

QObject* AppModel::autostartObject() const
{
    return launch_.autostart();
}

QObject* AppModel::updatesObject() const
{
    return updatesObject_;
}

QObject* AppModel::deletionObject() const
{
    return deletion_;
}

QObject* AppModel::applyUndoObject() const
{
    return applyUndo_;
}

QObject* AppModel::previewObject() const
{
    return preview_;
}

QObject* AppModel::renamingObject() const
{
    return renaming_;
}

QObject* AppModel::shortcutEditingObject() const
{
    return shortcutEditing_;
}

QObject* AppModel::overwriteQuestionObject() const
{
    return overwriteQuestion_;
}

QObject* AppModel::permissionObject() const
{
    return permission_;
}

} // namespace vantrel::app
