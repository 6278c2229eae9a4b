#pragma once

#include "core/records/Workspace.h"
#include "core/shortcuts/HotKeyRegistering.h"
#include "core/shortcuts/KeyCombo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

// The saved layouts, in the order they were created, kept in one JSON file. The file is read
// once at construction; every change is applied in memory and the whole list is written at once.
//
// Names given by the user are trimmed; an existing layout is found by its name ignoring case,
// and a layout the caller already holds is named exactly. No two layouts share a name ignoring
// case, unless the file was edited by hand.
//
// Writing never damages the file: the new text goes to a temporary file in the same folder that
// replaces the old one only once it is complete and flushed. A write that fails (a coordinate
// that is not finite, a missing folder, a full disk) leaves the file as it was and is not
// reported; the list in memory keeps the change and the next successful write carries it. A file
// that could not be read at start is moved aside to `<file>.unreadable` (or `.unreadable-2`, …)
// before the first write replaces it.
class WorkspaceStore {
public:
    enum class RenameResult { renamed, unchanged, invalidName, nameTaken, notFound };

    // The user's store at `defaultLocation()`; creates its folder if missing.
    WorkspaceStore();
    // A store on `file`; creates no folders.
    explicit WorkspaceStore(std::filesystem::path file);

    WorkspaceStore(const WorkspaceStore&) = delete;
    WorkspaceStore& operator=(const WorkspaceStore&) = delete;

    // $XDG_DATA_HOME/Vantrel/workspaces.json; $XDG_DATA_HOME defaults to ~/.local/share and is
    // ignored unless it is an absolute path.
    static std::filesystem::path defaultLocation();

    const std::vector<Workspace>& workspaces() const { return workspaces_; }
    const std::filesystem::path& file() const { return file_; }

    // True when the file existed at start but could not be read or decoded; the store then
    // started empty.
    bool loadFailed() const { return loadFailed_; }

    // Inserts the layout under its trimmed name, or overwrites the one with the same name
    // ignoring case in its place (keeping the stored name, and the stored shortcut unless
    // `workspace` brings one).
    void save(Workspace workspace);

    // The stored name that equals the trimmed `name` ignoring case.
    std::optional<std::string> existingName(std::string_view name) const;

    RenameResult rename(std::string_view oldName, std::string_view newName);

    // Removes every layout named exactly `name`; writes the file even when none was.
    void deleteWorkspace(std::string_view name);

    // The first layout other than `excludingName` whose shortcut is `combo`.
    std::optional<Workspace> conflict(const KeyCombo& combo, std::string_view excludingName) const;

    // Sets or (with nothing) clears the shortcut of the layout named exactly `name`. False when
    // there is no such layout or another layout already uses `combo`.
    bool setHotKey(std::optional<KeyCombo> combo, std::string_view name);

    // Turns launching missing applications on or off for the layout named exactly `name`. False
    // when there is no such layout. A later save over the layout keeps the choice.
    bool setLaunchMissingApps(bool on, std::string_view name);

    // Name → shortcut of every layout that has one. Of two layouts with exactly the same name
    // (only possible in a hand-edited file) the first one's shortcut is kept.
    HotKeyBindings hotKeyBindings() const;

    // The latest layout in the list saved for exactly this display signature.
    std::optional<Workspace> match(const std::vector<std::string>& signature) const;

private:
    void load();
    void write();
    bool moveUnreadableAside();
    std::vector<Workspace>::iterator findExact(std::string_view name);

    std::filesystem::path file_;
    std::vector<Workspace> workspaces_;
    bool loadFailed_ = false;
    // The unreadable file still stands at `file_` and must be kept before it is replaced.
    bool unreadableInPlace_ = false;
};

} // namespace vantrel::core
