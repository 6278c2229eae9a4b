#pragma once

#include "core/records/Workspace.h"
#include "core/shortcuts/HotKeyRegistering.h"
#include "core/store/FileLock.h"
#include "core/store/RegularFile.h"
#include "core/shortcuts/KeyCombo.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::core {

// The saved layouts, in the order they were created, kept in one JSON file that the application
// and any number of command-line processes share.
//
// Names given by the user are trimmed; an existing layout is found by its name ignoring case,
// and a layout the caller already holds is named exactly. No two layouts share a name ignoring
// case, unless the file was edited by hand.
//
// Every change is one locked read-modify-write: an exclusive lock on a lock file beside the
// file (`.<file name>.lock`), the file read again if another writer changed it since, the one
// change applied to that list, the whole list written atomically, the lock released. So no
// writer's change overwrites another's. A change that cannot be written (the lock stays taken,
// a coordinate that is not finite, a missing folder, a full disk) is undone in memory and told by
// `lastWriteError()`; the file is left as it was.
//
// Writing never damages the file: the new text goes to an unnamed temporary file in the same
// folder (a named one where the file system has no unnamed ones) that replaces the old file only
// once it is complete and flushed. The file is private to the user (0600, or stricter as the
// user set it); temporary files that a killed writer left behind are removed under the lock. A
// file that could not be read is moved aside to `<file>.unreadable` (or `.unreadable-2`, …)
// before a write replaces it, once it has been quiet for a moment (an editor may still be
// writing it) and `lastSetAside()` tells where. A symbolic link at the place stays one: the
// write goes to the file it names, in that file's folder.
class WorkspaceStore {
public:
    enum class RenameResult { renamed, unchanged, invalidName, nameTaken, notFound };

    // Why the last change was not written; `none` when it was (or wrote nothing).
    enum class WriteError {
        none,
        busy,              // another writer held the lock for longer than the patience
        locking,           // the lock file could not be opened or locked (errno in lastWriteErrno)
        reading,           // the file changed and could not be read again (errno)
        encoding,          // a coordinate is not finite: JSON has no form for it
        keepingUnreadable, // an unreadable file stands there and could not be moved aside (errno)
        writing,           // the new file could not be written (errno)
        nameTooLong,       // save: the name is longer than maxNameLength
    };

    // The longest name a layout may be given, in characters: one limit for the panel, the command
    // line and the control socket alike.
    static constexpr std::size_t maxNameLength = 256;
    // True when the trimmed `name` is not longer than `maxNameLength`.
    static bool nameFits(std::string_view name);

    // How long a change waits for another writer's lock, unless set otherwise.
    static constexpr std::chrono::milliseconds defaultLockPatience{5000};

    // The user's store at `defaultLocation()`; creates its folder (0700) if missing.
    WorkspaceStore();
    // A store on `file`; creates no folders.
    explicit WorkspaceStore(std::filesystem::path file);

    WorkspaceStore(const WorkspaceStore&) = delete;
    WorkspaceStore& operator=(const WorkspaceStore&) = delete;

    // $XDG_DATA_HOME/Vantrel/workspaces.json; $XDG_DATA_HOME defaults to ~/.local/share and is
    // ignored unless it is an absolute path.
    static std::filesystem::path defaultLocation();

    // Creates `folder` and its missing parents, each private to the user (0700); existing folders
    // are left as they are. False when it does not exist afterwards.
    static bool createPrivateFolders(const std::filesystem::path& folder);

    // `.<file name>.lock` beside `file`.
    static std::filesystem::path lockFileFor(const std::filesystem::path& file);

    const std::vector<Workspace>& workspaces() const { return workspaces_; }
    const std::filesystem::path& file() const { return file_; }

    // True when the file existed at start but could not be read or decoded; the store then
    // started empty.
    bool loadFailed() const { return loadFailed_; }
    // Why it could not be read: an errno value (EACCES, EISDIR …) or `notRegularFile`; 0 when it
    // was read but is not a valid layout list.
    int loadErrno() const { return loadErrno_; }

    // The error of a file that is there but not a regular file (a FIFO, a socket, a device): it is
    // never opened for reading in a way that could block, and never replaced.
    static constexpr int notRegularFile = RegularFile::notRegular;

    // Where the last change kept the unreadable file it found in place ("<file>.unreadable" …)
    // before writing the list; nothing when it set nothing aside.
    const std::optional<std::filesystem::path>& lastSetAside() const { return lastSetAside_; }

    // True while the file at the place is unreadable after a read, as it stands now (the user
    // fixes it or another writer replaces it).
    bool fileUnreadable() const { return unreadableInPlace_; }

    // An unreadable file at the place, modified within `quietPeriod`: most likely an editor still
    // writing it. A change waits until it is quiet before taking it for broken and setting it aside.
    static constexpr std::chrono::milliseconds quietPeriod{300};
    bool handEditUnderWay() const;

    // Reads the file again if another writer changed it: true when the list changed. A file that
    // is now unreadable leaves the list as it is (and is moved aside before the next write); a
    // file that is gone empties the list.
    bool reload();

    // The outcome of the last change (save, rename, deleteWorkspace, setHotKey,
    // setLaunchMissingApps); `none` after one that needed no write. On failure the list in memory is as the file holds it.
    WriteError lastWriteError() const { return lastWriteError_; }
    int lastWriteErrno() const { return lastWriteErrno_; }

    void setLockPatience(std::chrono::milliseconds patience) { lockPatience_ = patience; }

    // Runs `changes` with the store's lock already held by `lock` (taken by a caller that waited
    // for it without blocking, see StoreChangeQueue): the changes in it take no lock of their own.
    template <class Changes>
    void withLock(FileLock lock, Changes&& changes)
    {
        struct Release {
            std::optional<FileLock>& held;
            ~Release() { held.reset(); }
        } release{heldLock_};
        heldLock_.emplace(std::move(lock));
        changes();
    }

    // Inserts the layout under its trimmed name, or overwrites the one with the same name
    // ignoring case in its place (keeping the stored name, and the stored shortcut unless
    // `workspace` brings one). A new name longer than `maxNameLength` is refused (`nameTooLong`).
    void save(Workspace workspace);

    // The stored name that equals the trimmed `name` ignoring case.
    std::optional<std::string> existingName(std::string_view name) const;

    // `invalidName` when the trimmed new name is empty or longer than `maxNameLength`.
    RenameResult rename(std::string_view oldName, std::string_view newName);

    // Removes every layout named exactly `name`; writes the file even when none was.
    void deleteWorkspace(std::string_view name);

    // Puts a deleted layout back at position `index` of the list (at the end when the list is
    // shorter now). False, and nothing changes, when a layout of that name ignoring case exists
    // again. The shortcut comes back only while no other layout has taken it meanwhile, and the
    // automatic choice only while no other layout of the same displays was chosen.
    bool restore(Workspace workspace, std::size_t index);

    // The first layout other than `excludingName` whose shortcut is `combo`.
    std::optional<Workspace> conflict(const KeyCombo& combo, std::string_view excludingName) const;

    // Sets or (with nothing) clears the shortcut of the layout named exactly `name`. False when
    // there is no such layout or another layout already uses `combo`.
    bool setHotKey(std::optional<KeyCombo> combo, std::string_view name);

    // Turns launching missing applications on or off for the layout named exactly `name`. False
    // when there is no such layout. A later save over the layout keeps the choice.
    bool setLaunchMissingApps(bool on, std::string_view name);
    // The same for placing the windows of its applications that open later.
    bool setPlaceOpeningWindows(bool on, std::string_view name);

    // Makes the layout named exactly `name` the one applied automatically for its displays (and
    // no other layout of the same displays), or with `on` false no longer. False when there is no
    // such layout.
    bool setAutoApplyChoice(bool on, std::string_view name);

    // Name → shortcut of every layout that has one. Of two layouts with exactly the same name
    // (only possible in a hand-edited file) the first one's shortcut is kept.
    HotKeyBindings hotKeyBindings() const;

    // The layout saved for exactly this display signature that the user chose for it, else the
    // latest in the list saved for it.
    std::optional<Workspace> match(const std::vector<std::string>& signature) const;

private:
    enum class ReadResult { unchanged, changed, unreadable, failed };

    // Sets one of a layout's on/off switches; false when there is no layout named exactly `name`.
    bool setSwitch(bool Workspace::*which, bool on, std::string_view name);

    void load();
    ReadResult readAgain(int* error);
    // Runs `change` on the list under the lock and writes the list when it returns true; undoes it
    // when the write fails.
    template <class Change>
    void commit(Change&& change);
    // Writes the list; `before` is the list as it stood when the change began, which the texts of
    // the layouts last written belong to.
    bool write(const std::vector<Workspace>& before);
    bool moveUnreadableAside();
    bool keepUnreadableAside();
    void putUnreadableBack();
    void settleUnreadable();
    bool modifiedWithin(std::chrono::milliseconds period) const;
    // The longest a change waits for an unreadable file to become quiet.
    static constexpr std::chrono::milliseconds settlePatience{2000};
    void removeLeftovers() const;
    std::vector<Workspace>::iterator findExact(std::string_view name);

    std::filesystem::path file_;
    std::vector<Workspace> workspaces_;
    // The bytes the list was last read from or written as; nothing when there was no file.
    std::optional<std::string> knownText_;
    // Each layout's text in the file as this store last wrote it, by name: a change re-encodes
    // only the layouts it changed (encoding a list of a thousand layouts costs tens of
    // milliseconds). Emptied whenever the list is taken from the file instead.
    std::unordered_map<std::string, std::string> entryTexts_;
    bool loadFailed_ = false;
    int loadErrno_ = 0;
    std::optional<std::filesystem::path> lastSetAside_;
    // The unreadable file still stands at `file_` and must be kept before it is replaced.
    bool unreadableInPlace_ = false;
    WriteError lastWriteError_ = WriteError::none;
    int lastWriteErrno_ = 0;
    std::chrono::milliseconds lockPatience_ = defaultLockPatience;
    std::optional<FileLock> heldLock_;
};

} // namespace vantrel::core
