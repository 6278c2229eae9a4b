/*
 * Turns each workspace operation into calls on the store, the window engine, the backend and the
 * shortcut registrar, and wraps what comes back in an outcome variant. Saves, applies and undos
 * first pass through ensureReady, which keeps a ready permission without asking again. Each apply
 * feeds an ApplyUndoRecorder with every batch of moves, and keepUndo turns that into the single
 * undo record once the apply has settled. Asynchronous applies and undos share one queue drained
 * by startNextApply: applying_ keeps a second one from starting while one runs, and alive_ lets a
 * late completion see that the controller is gone.
 */
#include "core/engine/WorkspaceController.h"

#include "core/engine/WindowEngine.h"
#include "core/records/DisplaySignature.h"
#include "core/text/Text.h"

#include <algorithm>

namespace vantrel::core {

// A lost window system overrides the counts: only the moved count survives, in WindowSystemLost;
// otherwise all four counts pass into Applied.
ApplyOutcome ApplyOutcome::of(std::string name, const ApplyReport& report)
{
    if (report.windowSystemLost)
        return {WindowSystemLost{std::move(name), report.moved}};
    return {Applied{std::move(name), report.moved, report.notPlaced, report.inPlace, report.onOtherDesktops}};
}

WorkspaceController::WorkspaceController(WorkspaceStore& store, WindowBackend& backend,
                                         HotKeyRegistering& hotKeys, ScopeProvider scope,
                                         PermissionState permission, DisplaysProvider displays,
                                         OnScreenProvider onScreen)
    : store_(store)
    , permission_(permission)
    , backend_(backend)
    , hotKeys_(hotKeys)
    , scope_(std::move(scope))
    , displays_(std::move(displays))
    , onScreen_(std::move(onScreen))
{
}

PermissionState WorkspaceController::ensureReady()
{
    // A state known to be ready is trusted without asking; if the permission was withdrawn in
    // the meantime, the operation simply finds no windows.
    if (permission_ != PermissionState::ready)
        permission_ = backend_.permission(/*prompt=*/true);
    return permission_;
}

SaveOutcome WorkspaceController::requestSave(std::string_view name)
{
    const std::string trimmedName = text::trimmed(name);
    if (trimmedName.empty())
        return {SaveOutcome::EmptyName{}};
    // The overwrite question carries the stored spelling of the clashing name, so it may differ in
    // case or form from what was typed.
    if (auto existing = store_.existingName(trimmedName))
        return {SaveOutcome::NeedsOverwrite{*existing}};
    return save(trimmedName);
}

SaveOutcome WorkspaceController::save(std::string_view name)
{
    // Trimmed again because save is also called directly, after the user confirmed an overwrite.
    const std::string trimmedName = text::trimmed(name);
    if (trimmedName.empty())
        return {SaveOutcome::EmptyName{}};
    if (const auto state = ensureReady(); state != PermissionState::ready)
        return {SaveOutcome::NeedsPermission{state}};

    // The scope callback is read now, at capture time, not when the controller was built.
    Workspace captured = WindowEngine::capture(trimmedName, backend_, scope_(), onScreen_, displays_);
    // Counted before the workspace is moved into the store.
    const auto windowCount = static_cast<std::int64_t>(captured.windows.size());
    store_.save(std::move(captured));
    // Registrations follow whatever bindings the store holds after the save.
    refreshHotKeys();

    // Read back so the outcome names the workspace as the store spells it; the trimmed name stands
    // in if the lookup finds nothing.
    const std::string storedName = store_.existingName(trimmedName).value_or(trimmedName);
    return {SaveOutcome::Saved{storedName, windowCount}};
}

ApplyOutcome WorkspaceController::apply(const Workspace& workspace)
{
    if (const auto state = ensureReady(); state != PermissionState::ready)
        return {ApplyOutcome::NeedsPermission{state}};
    // Hears each batch before the backend moves it, so it holds the frames the windows had before
    // the apply.
    ApplyUndoRecorder recorder;
    const ApplyReport report = WindowEngine::apply(workspace, backend_, scope_(), onScreen_, displays_,
                                                   [&recorder](const std::vector<WindowMove>& moves) { recorder.noteMoves(moves); });
    keepUndo(workspace.name, recorder, report);
    return ApplyOutcome::of(workspace.name, report);
}

// Settling asks the backend for the current windows of the recorded bundles; when that leaves the
// recorder empty, the earlier record stays too.
void WorkspaceController::keepUndo(const std::string& name, ApplyUndoRecorder& recorder, const ApplyReport& report)
{
    // Nothing changed (the earlier record stays), or nothing is left to put it back with.
    if (recorder.empty() || report.moved == 0 || report.windowSystemLost)
        return;
    recorder.settle(backend_.liveWindows(recorder.bundles()));
    if (recorder.empty())
        return;
    // The new record replaces the old one outright, and the listener hears of it.
    undo_ = recorder.take(name);
    if (onUndoRecordChanged)
        onUndoRecordChanged(undo_);
}

void WorkspaceController::setUndoRecord(std::optional<ApplyUndoRecord> record)
{
    undo_ = std::move(record);
    if (onUndoRecordChanged)
        onUndoRecordChanged(undo_);
}

// Returns nothing when the undo should go ahead with `plan`; otherwise the outcome to report at
// once. Permission is checked before the record, so a missing permission leaves the record in
// place.
std::optional<UndoOutcome> WorkspaceController::prepareUndo(ApplyUndoRecord& record, ApplyUndo::Plan& plan)
{
    if (const auto state = ensureReady(); state != PermissionState::ready)
        return UndoOutcome{UndoOutcome::NeedsPermission{state}};
    if (!undo_)
        return UndoOutcome{UndoOutcome::NothingToUndo{}};
    // One level: the record goes whatever becomes of the undo.
    record = std::move(*undo_);
    // Also tells the listener that the record is gone.
    setUndoRecord(std::nullopt);
    // The moves go to the backend even when there are none: it then tells whether the window
    // system is still there.
    plan = ApplyUndo::plan(record, backend_.liveWindows(ApplyUndo::bundles(record)));
    return std::nullopt;
}

// The backend's moved count is reported as restored; leftAlone comes from the plan, not from the
// backend.
UndoOutcome WorkspaceController::undoOutcome(const std::string& name, const ApplyUndo::Plan& plan, const MoveReport& report)
{
    if (report.windowSystemLost)
        return {UndoOutcome::WindowSystemLost{name, report.moved}};
    return {UndoOutcome::Restored{name, report.moved, plan.leftAlone, report.notPlaced}};
}

UndoOutcome WorkspaceController::undoLastApply()
{
    ApplyUndoRecord record;
    ApplyUndo::Plan plan;
    if (auto outcome = prepareUndo(record, plan))
        return *outcome;
    // The synchronous path: the backend's moves complete before the outcome is built.
    return undoOutcome(record.name, plan, backend_.setFrames(plan.moves));
}

void WorkspaceController::undoLastApplyAsync(UndoDone done)
{
    QueuedApply undo;
    // A set undoDone is what marks the queue entry as an undo in startNextApply, so a missing
    // callback is replaced by one that does nothing.
    undo.undoDone = done ? std::move(done) : [](const UndoOutcome&) {};
    queuedApplies_.push_back(std::move(undo));
    // While an apply runs, its completion starts the next entry instead.
    if (!applying_)
        startNextApply();
}

void WorkspaceController::applyAsync(const Workspace& workspace, ApplyDone done, std::optional<DesktopScope> scope)
{
    // Fields in declaration order; the empty undoDone marks the entry as an apply.
    queuedApplies_.push_back({workspace, std::move(done), scope, {}});
    if (!applying_)
        startNextApply();
}

void WorkspaceController::startNextApply()
{
    // Entries that are answered at once (missing permission, nothing to undo) are skipped over in
    // the loop; the first that hands work to the backend returns and waits for its completion.
    while (!queuedApplies_.empty()) {
        QueuedApply next = std::move(queuedApplies_.front());
        queuedApplies_.pop_front();
        if (next.undoDone) {
            // Shared so that the record and plan outlive this frame for the completion.
            auto record = std::make_shared<ApplyUndoRecord>();
            auto plan = std::make_shared<ApplyUndo::Plan>();
            if (auto outcome = prepareUndo(*record, *plan)) {
                next.undoDone(*outcome);
                continue;
            }
            applying_ = true;
            std::weak_ptr<bool> alive = alive_;
            // The completion acts only on its first call; any later call from the backend is
            // ignored.
            auto finished = std::make_shared<bool>(false);
            backend_.setFramesAsync(plan->moves, [this, alive, record, plan, finished,
                                                  done = std::move(next.undoDone)](const MoveReport& report) {
                if (alive.expired() || *finished)
                    return;
                *finished = true;
                // Cleared before `done` runs, so `done` may queue another apply, which then starts
                // at once.
                applying_ = false;
                done(undoOutcome(record->name, *plan, report));
                // `done` may have destroyed the controller or started an apply itself; both checks
                // keep startNextApply from running on a dead controller or twice.
                if (!alive.expired() && !applying_)
                    startNextApply();
            });
            return;
        }
        // The permission is checked when the apply leaves the queue, not when it was asked for.
        if (const auto state = ensureReady(); state != PermissionState::ready) {
            if (next.done)
                next.done({ApplyOutcome::NeedsPermission{state}});
            continue;
        }
        applying_ = true;
        auto finished = std::make_shared<bool>(false);
        std::weak_ptr<bool> alive = alive_;
        // Copied out of `next`, which is gone once this frame returns.
        const std::string name = next.workspace.name;
        ApplyDone done = std::move(next.done);
        // Shared between the moves callback, which fills it, and the completion, which keeps it as
        // the undo record.
        auto recorder = std::make_shared<ApplyUndoRecorder>();
        // A scope given with the request wins over the scope callback's answer now.
        WindowEngine::applyAsync(next.workspace, backend_, next.scope.value_or(scope_()), onScreen_, displays_,
                                 [this, alive, name, done, finished, recorder](const ApplyReport& report) {
                                     if (alive.expired() || *finished)
                                         return;
                                     *finished = true;
                                     applying_ = false;
                                     // Kept before `done` runs, so `done` already sees the new
                                     // undo record.
                                     keepUndo(name, *recorder, report);
                                     if (done)
                                         done(ApplyOutcome::of(name, report));
                                     if (!alive.expired() && !applying_)
                                         startNextApply();
                                 },
                                 [recorder](const std::vector<WindowMove>& moves) { recorder->noteMoves(moves); });
        // A backend that answers within the call has already started the next one.
        return;
    }
}

bool WorkspaceController::applyAfterDisplayChangeAsync(const std::vector<DisplayInfo>& displays,
                                                       bool autoApplyEnabled, ApplyDone done,
                                                       std::optional<DesktopScope> scope)
{
    if (!autoApplyEnabled)
        return false;
    // The store matches the signature of the displays that came with the event.
    const auto workspace = store_.match(signature(displays));
    if (!workspace)
        return false;
    applyAsync(*workspace, std::move(done), scope);
    return true;
}

std::optional<ApplyOutcome>
WorkspaceController::applyAfterDisplayChange(const std::vector<DisplayInfo>& displays,
                                             bool autoApplyEnabled)
{
    if (!autoApplyEnabled)
        return std::nullopt;
    // The displays that came with the event decide which workspace fits; apply reads them again.
    const auto workspace = store_.match(signature(displays));
    if (!workspace)
        return std::nullopt;
    return apply(*workspace);
}

std::vector<std::string> WorkspaceController::refreshHotKeys()
{
    // Replaces the kept list as a whole with what the registrar refused this time.
    refusedShortcuts_ = hotKeys_.registerBindings(store_.hotKeyBindings());
    return refusedShortcuts_;
}

WorkspaceStore::RenameResult WorkspaceController::rename(std::string_view oldName,
                                                         std::string_view newName)
{
    const auto result = store_.rename(oldName, newName);
    if (result == WorkspaceStore::RenameResult::renamed)
        refreshHotKeys(); // registrations are keyed by name
    return result;
}

void WorkspaceController::deleteWorkspace(std::string_view name)
{
    // Registrations are renewed whatever the store did with the name.
    store_.deleteWorkspace(name);
    refreshHotKeys();
}

bool WorkspaceController::restoreWorkspace(Workspace workspace, std::size_t index)
{
    // A failed restore registers nothing again.
    if (!store_.restore(std::move(workspace), index))
        return false;
    refreshHotKeys();
    return true;
}

HotKeyOutcome WorkspaceController::assignHotKey(std::optional<KeyCombo> combo, std::string_view name)
{
    // Refused whatever the file holds: grabbing it would take a key away from typing.
    if (combo && combo->takesOverTyping())
        return {HotKeyOutcome::TakesOverTyping{*combo}};
    // The store reads the file again under its lock before it changes anything, so the answer is
    // decided on what the file holds then: another writer may have deleted the layout, or given
    // the combination to another layout, since the list in memory was read.
    if (store_.setHotKey(combo, name)) {
        refreshHotKeys();
        if (combo)
            return {HotKeyOutcome::Assigned{}};
        return {HotKeyOutcome::Cleared{}};
    }
    // The change was refused; the list decides whether the name exists at all, compared as
    // text::canonicallyEqual compares names.
    const auto& workspaces = store_.workspaces();
    const bool known = std::any_of(workspaces.begin(), workspaces.end(), [&](const Workspace& w) {
        return text::canonicallyEqual(w.name, name);
    });
    // A holder is looked for only when a combination was asked for and the workspace exists; a
    // failed clear, an unknown name, or a known workspace with no holder found all end as
    // NotFound.
    if (combo && known) {
        if (const auto holder = store_.conflict(*combo, name))
            return {HotKeyOutcome::Conflict{*combo, holder->name}};
    }
    return {HotKeyOutcome::NotFound{}};
}

} // namespace vantrel::core
