#pragma once

#include "core/engine/ApplyUndo.h"
#include "core/engine/WindowEngine.h"
#include "core/records/DisplayInfo.h"
#include "core/records/Workspace.h"
#include "core/shortcuts/HotKeyRegistering.h"
#include "core/shortcuts/KeyCombo.h"
#include "core/store/WorkspaceStore.h"
#include "core/windows/DesktopFilter.h"
#include "core/windows/WindowBackend.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::core {

// What a save came to.
struct SaveOutcome {
    struct Saved {
        std::string name; // as stored
        std::int64_t windows = 0;
        friend bool operator==(const Saved&, const Saved&) = default;
    };
    struct NeedsPermission {
        PermissionState state = PermissionState::needsAccessibility;
        friend bool operator==(const NeedsPermission&, const NeedsPermission&) = default;
    };
    struct NeedsOverwrite {
        std::string existing; // the stored spelling of the clashing name
        friend bool operator==(const NeedsOverwrite&, const NeedsOverwrite&) = default;
    };
    struct EmptyName {
        friend bool operator==(const EmptyName&, const EmptyName&) = default;
    };

    std::variant<Saved, NeedsPermission, NeedsOverwrite, EmptyName> value;

    friend bool operator==(const SaveOutcome&, const SaveOutcome&) = default;
};

// What an apply came to.
struct ApplyOutcome {
    struct Applied {
        std::string name;
        std::int64_t moved = 0;     // windows whose frame changed, exactly onto their target or not
        std::int64_t notPlaced = 0; // windows that were to move and do not stand at their target
        std::int64_t inPlace = 0;   // windows already at their target, left alone
        std::int64_t onOtherDesktops = 0; // windows of the layout left on other desktops
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    using NeedsPermission = SaveOutcome::NeedsPermission;
    // The window system went away during the apply (the X server ended): an error, whatever
    // moved before.
    struct WindowSystemLost {
        std::string name;
        std::int64_t moved = 0;
        friend bool operator==(const WindowSystemLost&, const WindowSystemLost&) = default;
    };

    std::variant<Applied, NeedsPermission, WindowSystemLost> value;

    // The outcome of an apply of `name` that came to `report`.
    static ApplyOutcome of(std::string name, const ApplyReport& report);

    friend bool operator==(const ApplyOutcome&, const ApplyOutcome&) = default;
};

// What undoing the last apply came to.
struct UndoOutcome {
    struct Restored {
        std::string name;            // the layout whose apply was undone
        std::int64_t restored = 0;   // windows that went back to where they were before it
        std::int64_t leftAlone = 0;  // windows closed or moved by the user since: left as they are
        std::int64_t notPlaced = 0;  // windows that were to go back and do not stand where they were
        friend bool operator==(const Restored&, const Restored&) = default;
    };
    // No apply moved anything since the start, or its undo was done already.
    struct NothingToUndo {
        friend bool operator==(const NothingToUndo&, const NothingToUndo&) = default;
    };
    using NeedsPermission = SaveOutcome::NeedsPermission;
    using WindowSystemLost = ApplyOutcome::WindowSystemLost;

    std::variant<Restored, NothingToUndo, NeedsPermission, WindowSystemLost> value;

    friend bool operator==(const UndoOutcome&, const UndoOutcome&) = default;
};

// What a shortcut assignment came to.
struct HotKeyOutcome {
    struct Conflict {
        KeyCombo combo;     // the requested shortcut, held by another workspace
        std::string holder; // the name of that workspace
        friend bool operator==(const Conflict&, const Conflict&) = default;
    };
    struct Assigned {
        friend bool operator==(const Assigned&, const Assigned&) = default;
    };
    struct Cleared {
        friend bool operator==(const Cleared&, const Cleared&) = default;
    };
    struct NotFound {
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    // The requested shortcut would take keys away from typing (KeyCombo::takesOverTyping).
    struct TakesOverTyping {
        KeyCombo combo;
        friend bool operator==(const TakesOverTyping&, const TakesOverTyping&) = default;
    };

    std::variant<Conflict, Assigned, Cleared, NotFound, TakesOverTyping> value;

    friend bool operator==(const HotKeyOutcome&, const HotKeyOutcome&) = default;
};

// Carries out the user's operations on workspaces — save (with the overwrite question), apply,
// automatic apply after a display change, rename, delete, shortcut assignment — and answers each
// with an outcome. Shows nothing itself; the desktop scope, the displays and the on-screen windows
// reach it through callbacks so that it runs against substitutes.
class WorkspaceController {
public:
    using ScopeProvider = std::function<DesktopScope()>;

    WorkspaceController(WorkspaceStore& store, WindowBackend& backend, HotKeyRegistering& hotKeys,
                        ScopeProvider scope, PermissionState permission, DisplaysProvider displays,
                        OnScreenProvider onScreen);

    // The save button: asks about overwriting an existing name before anything is captured.
    SaveOutcome requestSave(std::string_view name);
    // Saves without asking (after the user confirmed, or when nothing is overwritten).
    SaveOutcome save(std::string_view name);

    ApplyOutcome apply(const Workspace& workspace);

    using ApplyDone = std::function<void(const ApplyOutcome&)>;
    // The same without waiting for the window system: `done` receives the outcome once the moves
    // have settled (at once when the permission is missing). An apply asked for while another is
    // under way runs after it, so that two never move the same windows at the same time. `scope`,
    // when given, is used instead of the scope callback's answer at the time the apply starts
    // (a command line's --all-desktops is still in force when its queued apply runs).
    void applyAsync(const Workspace& workspace, ApplyDone done, std::optional<DesktopScope> scope = std::nullopt);
    // True while an asynchronous apply is under way.
    bool isApplying() const { return applying_; }
    // The automatic apply after a display change or wake: the workspace saved for exactly these
    // displays, if any (the latest in the list wins).
    std::optional<ApplyOutcome> applyAfterDisplayChange(const std::vector<DisplayInfo>& displays,
                                                        bool autoApplyEnabled);
    // The same through `applyAsync`; false when nothing is applied (`done` is then not called).
    bool applyAfterDisplayChangeAsync(const std::vector<DisplayInfo>& displays, bool autoApplyEnabled,
                                      ApplyDone done, std::optional<DesktopScope> scope = std::nullopt);

    // Puts the windows the last apply moved back where they were, except those closed or moved by
    // the user since. One level: afterwards there is nothing to undo until the next apply. Every
    // apply that moves a window (by hand, shortcut, command line or display change) replaces the
    // record; one that moves nothing keeps the earlier one.
    UndoOutcome undoLastApply();
    using UndoDone = std::function<void(const UndoOutcome&)>;
    // The same without waiting, after the applies asked for before it.
    void undoLastApplyAsync(UndoDone done);
    // The record an undo would put back; nothing when there is none.
    const std::optional<ApplyUndoRecord>& undoRecord() const { return undo_; }
    // A record kept elsewhere (vantrelctl's runtime file), or nothing to forget the current one.
    void setUndoRecord(std::optional<ApplyUndoRecord> record);
    // Hears every change of the record (a new apply, an undo, `setUndoRecord`).
    std::function<void(const std::optional<ApplyUndoRecord>&)> onUndoRecordChanged;

    WorkspaceStore::RenameResult rename(std::string_view oldName, std::string_view newName);
    void deleteWorkspace(std::string_view name);
    // Undoes a delete: the layout returns at `index` with its shortcut registered again (see
    // WorkspaceStore::restore). False when its name is taken by now.
    bool restoreWorkspace(Workspace workspace, std::size_t index);
    HotKeyOutcome assignHotKey(std::optional<KeyCombo> combo, std::string_view name);

    // Renews every shortcut registration; returns (and keeps) the names the system refused.
    std::vector<std::string> refreshHotKeys();

    // Makes sure the permission state is current, asking the system when it is not `ready`.
    PermissionState ensureReady();

    PermissionState permission() const { return permission_; }
    void setPermission(PermissionState state) { permission_ = state; }
    const std::vector<std::string>& refusedShortcuts() const { return refusedShortcuts_; }
    WorkspaceStore& store() { return store_; }
    const WorkspaceStore& store() const { return store_; }

private:
    WorkspaceStore& store_;
    PermissionState permission_;
    std::vector<std::string> refusedShortcuts_;
    WindowBackend& backend_;
    HotKeyRegistering& hotKeys_;
    ScopeProvider scope_;
    DisplaysProvider displays_;
    OnScreenProvider onScreen_;
    struct QueuedApply {
        Workspace workspace;
        ApplyDone done;
        std::optional<DesktopScope> scope;
        // Set for a queued undo instead of an apply.
        UndoDone undoDone;
    };
    std::deque<QueuedApply> queuedApplies_;
    bool applying_ = false;
    // Cleared when the controller goes, so that a late completion does not touch it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::optional<ApplyUndoRecord> undo_;

    void startNextApply();
    // Keeps what the recorder saw as the record, once the apply of `name` has settled.
    void keepUndo(const std::string& name, ApplyUndoRecorder& recorder, const ApplyReport& report);
    // Takes the record and plans its moves; the outcome when there is nothing to move.
    std::optional<UndoOutcome> prepareUndo(ApplyUndoRecord& record, ApplyUndo::Plan& plan);
    static UndoOutcome undoOutcome(const std::string& name, const ApplyUndo::Plan& plan, const MoveReport& report);
};

} // namespace vantrel::core
