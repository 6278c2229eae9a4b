#pragma once

#include "core/common/MainQueue.h"
#include "core/common/UserDefaults.h"
#include "core/displays/DisplayMonitor.h"
#include "core/displays/DisplaySource.h"
#include "core/engine/WorkspaceController.h"
#include "core/launch/AppLauncher.h"
#include "core/launch/LaunchingApply.h"
#include "core/launch/OpeningWindowPlacer.h"
#include "core/windows/SharedWindowWatch.h"
#include "core/onboarding/OnboardingFlow.h"
#include "core/onboarding/PermissionGuide.h"
#include "core/records/Workspace.h"
#include "core/shortcuts/HotKeyManager.h"
#include "core/shortcuts/KeyGrabSystem.h"
#include "core/store/StoreChangeQueue.h"
#include "core/store/WorkspaceStore.h"
#include "core/updates/UpdateSettings.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWindow>

namespace vantrel::app {

class ApplyUndoOffer;
class DeleteUndo;
class DesktopNotifying;
class LaunchServices;
class OverwriteQuestion;
class PermissionStatus;
class PreviewPanel;
class Renaming;
class ShortcutEditing;
class UpdateSettingsObject;
class WorkspaceListModel;

// What the model is built on: the platform's services, created by the application entry (or a
// test) before the model and outliving it.
struct AppPlatform {
    core::MainQueue& queue;
    core::UserDefaults& defaults;
    LaunchServices& launch;
    core::WindowBackend& backend;
    core::DisplaySource& displays;
    core::KeyGrabSystem& keyGrabs;
    core::OnScreenProvider onScreen;
    std::filesystem::path workspaceFile;
    // Starts missing applications for an apply with launching; null: such applies only move.
    core::AppLauncher* appLauncher;
    // Tells when windows appear or change while launched applications are awaited; null: the wait
    // looks again on a timer.
    core::WindowWatch* windowWatch = nullptr;
    // Says when an automatic apply moved windows, with a way back; null: only the panel says it.
    DesktopNotifying* notifications = nullptr;
};

// The one central object of the application: builds and wires the core's services, runs the
// launch step, and holds what the menu panel and the onboarding window
// show — the saved layouts, the status line and the two switches. The panel's interactions each
// have a small object of their own (the overwrite question, the preview, the rename field, the
// shortcut editor, the undo of a delete). It decides nothing about layouts itself: the
// controller does, and the model turns its outcomes into the status texts.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application")

    // Each entry: {name, shortcut (display text, empty when none), hasHotKey, windowCount,
    // launchMissingApps, placeOpeningWindows}.
    Q_PROPERTY(QVariantList workspaces READ workspaceList NOTIFY workspacesChanged)
    // The same entries as a list model (WorkspaceListModel) that changes row by row: the panel's
    // list shows this one.
    Q_PROPERTY(QObject* workspaceRows READ workspaceRowsObject CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool autoApply READ autoApply WRITE setAutoApply NOTIFY autoApplyChanged)
    Q_PROPERTY(bool crossDesktop READ crossDesktop WRITE setCrossDesktop NOTIFY crossDesktopChanged)
    // The per-layout panels (PreviewPanel, Renaming, ShortcutEditing) and the overwrite question.
    Q_PROPERTY(QObject* preview READ previewObject CONSTANT)
    Q_PROPERTY(QObject* renaming READ renamingObject CONSTANT)
    Q_PROPERTY(QObject* shortcutEditing READ shortcutEditingObject CONSTANT)
    Q_PROPERTY(QObject* overwriteQuestion READ overwriteQuestionObject CONSTANT)
    // Whether windows may be moved (PermissionStatus).
    Q_PROPERTY(QObject* permission READ permissionObject CONSTANT)
    Q_PROPERTY(QObject* updates READ updatesObject CONSTANT)
    Q_PROPERTY(QObject* autostart READ autostartObject CONSTANT)
    // The offer to bring back the layout deleted last (DeleteUndo).
    Q_PROPERTY(QObject* deletion READ deletionObject CONSTANT)
    // The offer to put back the windows the last apply moved (ApplyUndoOffer).
    Q_PROPERTY(QObject* applyUndo READ applyUndoObject CONSTANT)
    // Whether an automatic apply says so with a desktop notification (a persisted setting, on
    // unless turned off).
    Q_PROPERTY(bool notifyAutoApply READ notifyAutoApply WRITE setNotifyAutoApply NOTIFY notifyAutoApplyChanged)
    // Counts the settled display changes, so that what is drawn from the displays (the preview)
    // is computed again.
    Q_PROPERTY(int displayRevision READ displayRevision NOTIFY displaysUpdated)

public:
    // Quiet time after the last display event before the displays are read and matched.
    static constexpr double displayDebounce = 1.5;

    explicit AppModel(AppPlatform platform, QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- State -----------------------------------------------------------------------------
    const std::vector<core::Workspace>& workspaces() const { return workspaces_; }
    QString status() const { return status_; }
    bool autoApply() const { return autoApply_; }
    void setAutoApply(bool on);
    bool crossDesktop() const { return crossDesktop_; }
    void setCrossDesktop(bool on);
    bool notifyAutoApply() const { return notifyAutoApply_; }
    void setNotifyAutoApply(bool on);

    // --- The panel's interactions ---------------------------------------------------------
    PreviewPanel& preview() { return *preview_; }
    Renaming& renaming() { return *renaming_; }
    ShortcutEditing& shortcutEditing() { return *shortcutEditing_; }
    OverwriteQuestion& overwriteQuestion() { return *overwriteQuestion_; }
    PermissionStatus& permission() { return *permission_; }
    ApplyUndoOffer& applyUndo() { return *applyUndo_; }

    // --- Services --------------------------------------------------------------------------
    core::WorkspaceController& controller() { return *controller_; }
    core::WorkspaceStore& store() { return *store_; }
    core::DisplayMonitor& monitor() { return *monitor_; }
    core::HotKeyManager& hotKeys() { return *hotKeys_; }
    core::OnboardingFlow& onboarding() { return *onboarding_; }
    core::UpdateSettings& updates() { return *updates_; }
    core::WindowBackend& backend() { return backend_; }
    LaunchServices& launchServices() { return launch_; }
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows() const;

    // Runs `change` of the store once its lock is held, without blocking the event loop while
    // another program holds it (the status line says so meanwhile); true when it ran before
    // returning. Every change of the panel and of the command line goes through here.
    bool whenWritable(std::function<void()> change);

    // Closes the menu panel; does nothing until the panel installs its own.
    void closeMenu();
    void setCloseMenu(std::function<void()> close);

    // A scope that wins over the switch while a command of the command line runs.
    void setScopeOverride(std::function<std::optional<core::DesktopScope>()> override);

    // --- Operations ------------------------------------------------------------------------
    // True when the panel should clear its name field.
    bool report(const core::SaveOutcome& outcome);
    void report(const core::ApplyOutcome& outcome);
    // Applies `workspace`; with `launch`, then starts its missing applications and shows the
    // progress and the outcome in the status line as the run goes on (it never waits).
    void applyWorkspace(const core::Workspace& workspace, bool launch);
    // Sets one of the row's remembered switches in the store.
    void setSwitch(const QString& name, bool (core::WorkspaceStore::*set)(bool, std::string_view), bool on);
    // Follows the layout whose opening windows are placed now (see OpeningWindowPlacer::choose).
    void followOpeningWindows();
    // The launching half alone, after an apply that moved `movedAtOnce` windows; `scope` holds for
    // the whole run when given, and `finished` hears the outcome after the status line. False
    // when this model cannot start applications (`finished` is then not called).
    bool launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce,
                       std::optional<core::DesktopScope> scope = std::nullopt,
                       core::LaunchingApply::FinishedHandler finished = nullptr);
    // `report` for an apply that finishes later, then the launching half when asked for.
    core::WorkspaceController::ApplyDone reportLater(std::optional<core::Workspace> thenLaunch = std::nullopt);
    void reportRefusedShortcuts();
    void deleteWorkspace(const core::Workspace& workspace);

    // The state after a command of the command line ran inside this application: the list is
    // read again, the last of its status texts shown.
    void commandFinished(bool storeChanged, const std::vector<std::string>& statusTexts);

    // The workspace file may have been changed by another program: the list, the shortcuts and
    // the open panels follow it. Nothing happens when the file holds what the list shows.
    void followStore();

    // The `workspaces` property: {name, shortcut, hasHotKey, windowCount} per layout.
    QVariantList workspaceList() const;
    static QVariantMap entryOf(const core::Workspace& workspace);
    // The listed layout of that name.
    std::optional<core::Workspace> find(const QString& name) const;
    // The same without a copy (a layout may hold many thousands of windows); null when none is
    // listed. Valid until the list changes.
    const core::Workspace* listed(const QString& name) const;

    // After a change: reads the list again; true, with the status line saying so, when the
    // change could not be written.
    void reloadWorkspaces();
    bool reportUnwritten();
    // The status line says that a name is longer than the store takes.
    void reportNameTooLong();
    void setStatus(const QString& text);
    void setStatus(const std::string& text) { setStatus(QString::fromStdString(text)); }

    // --- For the panel -------------------------------------------------------------------
    // The save button: true when the name field should be cleared.
    Q_INVOKABLE bool requestSave(const QString& name);
    Q_INVOKABLE void apply(const QString& name);
    // "足りないアプリも起動して適用" of a row.
    Q_INVOKABLE void applyLaunching(const QString& name);
    // The row's remembered choice: its apply (button, shortcut, display change) also launches.
    Q_INVOKABLE void setLaunchMissingApps(const QString& name, bool on);
    // "開いたウィンドウも配置する" of a row: while its displays are connected, windows of its
    // applications that open later go to their places.
    Q_INVOKABLE void setPlaceOpeningWindows(const QString& name, bool on);
    // "この組み合わせで自動適用" of a row: this layout, and no other of its displays, is applied
    // after a display change or wake; `on` false returns to the latest one.
    Q_INVOKABLE void setAutoApplyChoice(const QString& name, bool on);
    // Whether another saved layout has the same displays as the one named `name`.
    Q_INVOKABLE bool sharesDisplays(const QString& name) const;
    // "現在の配置で上書き" of a row: saves under the row's name without asking.
    Q_INVOKABLE void overwrite(const QString& name);
    Q_INVOKABLE void deleteWorkspace(const QString& name);
    // Closes the per-layout panels and the overwrite question.
    Q_INVOKABLE void menuDidClose();
    // "はじめに（使い方）を見る".
    Q_INVOKABLE void showIntroduction();
    Q_INVOKABLE void requestClose() { closeMenu(); }
    // The panel's window: `requestClose` hides it from now on.
    Q_INVOKABLE void installCloseMenu(QWindow* window);
    Q_INVOKABLE void quit();
    // Whether `text` trimmed of white space and line breaks is empty.
    Q_INVOKABLE bool isBlank(const QString& text) const;

signals:
    void workspacesChanged();
    void statusChanged();
    void autoApplyChanged();
    void crossDesktopChanged();
    void notifyAutoApplyChanged();
    void displaysUpdated();
    void quitRequested();

private:
    void launchStep();
    void shortcutTriggered(const std::string& name);
    void displaysChanged(const std::vector<core::DisplayInfo>& displays);

    QObject* workspaceRowsObject() const;
    QObject* previewObject() const;
    QObject* renamingObject() const;
    QObject* shortcutEditingObject() const;
    QObject* overwriteQuestionObject() const;
    QObject* permissionObject() const;
    QObject* updatesObject() const;
    QObject* autostartObject() const;
    QObject* deletionObject() const;
    QObject* applyUndoObject() const;
    int displayRevision() const { return displayRevision_; }

    // Published state.
    std::vector<core::Workspace> workspaces_;
    WorkspaceListModel* rows_ = nullptr;
    QString status_;
    bool autoApply_ = true;
    bool crossDesktop_ = false;
    bool notifyAutoApply_ = true;

    std::function<void()> closeMenu_;
    std::function<std::optional<core::DesktopScope>()> scopeOverride_;

    // Services, in the order they are built (and destroyed in reverse).
    core::MainQueue& queue_;
    core::UserDefaults& defaults_;
    LaunchServices& launch_;
    core::WindowBackend& backend_;
    core::OnScreenProvider onScreen_;
    std::unique_ptr<core::OnboardingFlow> onboarding_;
    std::unique_ptr<core::WorkspaceStore> store_;
    std::unique_ptr<core::StoreChangeQueue> changes_;
    std::unique_ptr<core::DisplayMonitor> monitor_;
    std::unique_ptr<core::HotKeyManager> hotKeys_;
    std::unique_ptr<core::UpdateSettings> updates_;
    UpdateSettingsObject* updatesObject_ = nullptr;
    DeleteUndo* deletion_ = nullptr;
    ApplyUndoOffer* applyUndo_ = nullptr;
    PreviewPanel* preview_ = nullptr;
    Renaming* renaming_ = nullptr;
    ShortcutEditing* shortcutEditing_ = nullptr;
    OverwriteQuestion* overwriteQuestion_ = nullptr;
    PermissionStatus* permission_ = nullptr;
    int displayRevision_ = 0;
    // The status line says the workspace file cannot be read.
    bool unreadableWarned_ = false;
    std::unique_ptr<core::WorkspaceController> controller_;
    // The window watch serves the launching apply and the placing of opening windows.
    std::unique_ptr<core::SharedWindowWatch> sharedWatch_;
    std::unique_ptr<core::WindowWatch> launchingWatch_;
    std::unique_ptr<core::WindowWatch> placingWatch_;
    std::unique_ptr<core::LaunchingApply> launching_;
    std::unique_ptr<core::OpeningWindowPlacer> openingPlacer_;
    // For the placing of opening windows: the displays connected at the last settled change and
    // the layout applied last.
    std::vector<std::string> connectedSignature_;
    std::optional<std::string> appliedLast_;

    // Queued work and callbacks hold this weakly and do nothing once the model is gone.
    std::shared_ptr<AppModel*> self_;
};

} // namespace vantrel::app
