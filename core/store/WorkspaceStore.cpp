#include "core/store/WorkspaceStore.h"

#include "core/records/DisplaySignature.h"
#include "core/records/WorkspaceJson.h"
#include "core/store/AtomicFile.h"
#include "core/store/FileLock.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <ctime>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantrel::core {

namespace {

fs::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // No HOME (a service started without a login environment): ask the user database.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Where a write to `file` goes: the file a chain of symbolic links at `file` ends in (a dotfile
// manager keeps the file as a link, and the link stays one), else `file` itself. The last link's
// target need not exist.
fs::path linkTarget(const fs::path& file)
{
    fs::path path = file;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// The mode of the new file: private to the user, or as strict as the user made the old one.
mode_t privateMode(const fs::path& target)
{
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 0600;
    return 0600;
}

} // namespace


WorkspaceStore::WorkspaceStore()
    : file_(defaultLocation())
{
    createPrivateFolders(file_.parent_path());
    load();
}

WorkspaceStore::WorkspaceStore(fs::path file)
    : file_(std::move(file))
{
    load();
}

fs::path WorkspaceStore::defaultLocation()
{
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        data = xdg;
    else
        data = homeFolder() / ".local" / "share";
    return data / "Vantrel" / "workspaces.json";
}

bool WorkspaceStore::createPrivateFolders(const fs::path& folder)
{
    // One level at a time, so that every new level gets the private mode (create_directories
    // would give the umask's default). Failures are met by the check at the end.
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        ::mkdir(partial.c_str(), 0700);
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

fs::path WorkspaceStore::lockFileFor(const fs::path& file)
{
    return file.parent_path() / ("." + file.filename().string() + ".lock");
}

void WorkspaceStore::load()
{
    int error = 0;
    knownText_ = RegularFile::read(file_, error);
    std::optional<std::vector<Workspace>> decoded;
    if (knownText_)
        decoded = WorkspaceJson::decode(*knownText_);
    if (decoded) {
        workspaces_ = std::move(*decoded);
        entryTexts_.clear();
    } else if (!isMissing(error)) {
        loadFailed_ = true;
        loadErrno_ = error;
        // Set aside before a write; a file that cannot be read at all is not replaced either,
        // since reading it again under the lock fails first.
        unreadableInPlace_ = true;
    }
    // Temporary files of writers that were killed; only when no writer is at work right now.
    if (const auto lock = FileLock::acquire(lockFileFor(file_), std::chrono::milliseconds(0)))
        removeLeftovers();
}

WorkspaceStore::ReadResult WorkspaceStore::readAgain(int* error)
{
    int readError = 0;
    auto text = RegularFile::read(file_, readError);
    if (!text && !isMissing(readError)) {
        if (error)
            *error = readError;
        return ReadResult::failed;
    }
    if (text == knownText_)
        return ReadResult::unchanged;
    if (!text) {
        // Removed by someone: the list follows the file.
        knownText_.reset();
        unreadableInPlace_ = false;
        const bool hadAny = !workspaces_.empty();
        workspaces_.clear();
        entryTexts_.clear();
        return hadAny ? ReadResult::changed : ReadResult::unchanged;
    }
    auto decoded = WorkspaceJson::decode(*text);
    knownText_ = std::move(text);
    if (!decoded) {
        // Kept, and set aside before the next write replaces it; the list stays the last good one.
        unreadableInPlace_ = true;
        return ReadResult::unreadable;
    }
    unreadableInPlace_ = false;
    if (*decoded == workspaces_)
        return ReadResult::unchanged;
    workspaces_ = std::move(*decoded);
    entryTexts_.clear();
    return ReadResult::changed;
}

bool WorkspaceStore::reload()
{
    // No lock: every writer replaces the file in one rename, so a reader sees a whole file.
    return readAgain(nullptr) == ReadResult::changed;
}

bool WorkspaceStore::modifiedWithin(std::chrono::milliseconds period) const
{
    struct stat status {};
    if (::stat(file_.c_str(), &status) != 0)
        return false;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - status.st_mtim.tv_sec)
        + std::chrono::nanoseconds(now.tv_nsec - status.st_mtim.tv_nsec);
    // A modification time ahead of the clock (another machine's, on a network folder) tells nothing.
    return age >= std::chrono::nanoseconds(0) && age < period;
}

bool WorkspaceStore::handEditUnderWay() const
{
    if (!modifiedWithin(quietPeriod))
        return false;
    int error = 0;
    const auto text = RegularFile::read(file_, error);
    if (!text || (text == knownText_ && !unreadableInPlace_))
        return false;
    return !WorkspaceJson::decode(*text);
}

void WorkspaceStore::settleUnreadable()
{
    // An editor that truncates the file and writes it in place leaves it unreadable for a moment:
    // read again until it has been quiet for `quietPeriod` before taking it for broken, at most as
    // long as a change may wait for the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::min(lockPatience_, settlePatience);
    while (unreadableInPlace_ && modifiedWithin(quietPeriod) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        readAgain(nullptr);
    }
}

bool WorkspaceStore::keepUnreadableAside()
{
    if (!moveUnreadableAside())
        return false;
    // Read again where it now stands: an edit that was completed between the reading and the
    // move is a valid list after all, and goes back in place as the list to change.
    int error = 0;
    auto text = RegularFile::read(*lastSetAside_, error);
    auto decoded = text ? WorkspaceJson::decode(*text) : std::nullopt;
    if (decoded && ::renameat2(AT_FDCWD, lastSetAside_->c_str(), AT_FDCWD, file_.c_str(), RENAME_NOREPLACE) == 0) {
        lastSetAside_.reset();
        workspaces_ = std::move(*decoded);
        entryTexts_.clear();
        knownText_ = std::move(text);
    }
    return true;
}

void WorkspaceStore::putUnreadableBack()
{
    // Nothing replaced it: the file stays where the user expects it, as it was.
    if (lastSetAside_
        && ::renameat2(AT_FDCWD, lastSetAside_->c_str(), AT_FDCWD, file_.c_str(), RENAME_NOREPLACE) == 0) {
        lastSetAside_.reset();
        unreadableInPlace_ = true;
    }
}

template <class Change>
void WorkspaceStore::commit(Change&& change)
{
    lastWriteError_ = WriteError::none;
    lastWriteErrno_ = 0;
    lastSetAside_.reset();
    FileLock::Failure failure {};
    int error = 0;
    auto lock = heldLock_ ? std::nullopt : FileLock::acquire(lockFileFor(file_), lockPatience_, &failure, &error);
    if (!lock && !heldLock_) {
        lastWriteError_ = failure == FileLock::Failure::busy ? WriteError::busy : WriteError::locking;
        lastWriteErrno_ = error;
    } else {
        removeLeftovers();
        if (readAgain(&error) == ReadResult::failed) {
            lastWriteError_ = WriteError::reading;
            lastWriteErrno_ = error;
        } else {
            settleUnreadable();
        }
    }
    // Set aside before the change, so that the change is made to a complete edit that turns up.
    if (lastWriteError_ == WriteError::none && unreadableInPlace_ && !keepUnreadableAside()) {
        // Never replace a file whose content could not be kept.
        lastWriteError_ = WriteError::keepingUnreadable;
        lastWriteErrno_ = errno;
    }

    // The change runs even when nothing can be written, so that the caller learns its result.
    std::vector<Workspace> before = workspaces_;
    if (!change()) {
        // Nothing to write: whatever kept the lock from us did not matter.
        lastWriteError_ = WriteError::none;
        lastWriteErrno_ = 0;
        putUnreadableBack();
        return;
    }
    if (lastWriteError_ == WriteError::none && write(before))
        return;
    putUnreadableBack();
    workspaces_ = std::move(before);
}

bool WorkspaceStore::write(const std::vector<Workspace>& before)
{
    // A layout that stands as it stood before the change keeps the text it was last written as.
    std::unordered_map<std::string_view, const Workspace*> previous;
    previous.reserve(before.size());
    for (const Workspace& workspace : before) {
        if (const auto [it, added] = previous.emplace(workspace.name, &workspace); !added)
            it->second = nullptr; // two of one name: neither is taken for the other
    }
    std::vector<std::string> entries;
    entries.reserve(workspaces_.size());
    for (const Workspace& workspace : workspaces_) {
        const auto was = previous.find(workspace.name);
        const auto kept = entryTexts_.find(workspace.name);
        if (was != previous.end() && was->second && kept != entryTexts_.end() && *was->second == workspace) {
            entries.push_back(kept->second);
            continue;
        }
        auto entry = WorkspaceJson::encodeEntry(workspace);
        if (!entry) {
            lastWriteError_ = WriteError::encoding;
            return false;
        }
        entries.push_back(std::move(*entry));
    }
    std::string text = WorkspaceJson::encodeList(entries);
    const fs::path target = linkTarget(file_);
    if (const int failed = AtomicFile::write(target, text, privateMode(target)); failed != 0) {
        lastWriteError_ = WriteError::writing;
        lastWriteErrno_ = failed;
        return false;
    }
    knownText_ = std::move(text);
    entryTexts_.clear();
    for (std::size_t i = 0; i < workspaces_.size(); ++i)
        entryTexts_.emplace(workspaces_[i].name, std::move(entries[i]));
    return true;
}

bool WorkspaceStore::moveUnreadableAside()
{
    for (int n = 1; n <= 1000; ++n) {
        fs::path aside = file_;
        aside += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
        int result = ::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) {
            // The file system cannot rename without replacing: look first.
            std::error_code error;
            if (fs::symlink_status(aside, error).type() != fs::file_type::not_found)
                continue;
            result = ::rename(file_.c_str(), aside.c_str());
        }
        if (result == 0 || errno == ENOENT) { // ENOENT: the file is already gone, nothing to keep
            unreadableInPlace_ = false;
            if (result == 0)
                lastSetAside_ = aside;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}


void WorkspaceStore::removeLeftovers() const
{
    // Called under the lock: every writer names its temporary file only while holding it, so any
    // such file now is one whose writer died between naming and renaming it.
    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    const std::string prefix = AtomicFile::temporaryPrefix(file_);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.starts_with(prefix) && it->symlink_status(typeError).type() == fs::file_type::regular)
            ::unlink(it->path().c_str());
    }
}

std::vector<Workspace>::iterator WorkspaceStore::findExact(std::string_view name)
{
    return std::find_if(workspaces_.begin(), workspaces_.end(),
                        [&](const Workspace& w) { return text::canonicallyEqual(w.name, name); });
}

bool WorkspaceStore::nameFits(std::string_view name)
{
    // Bytes first: a name of many megabytes is not decoded to be counted.
    const std::string trimmedName = text::trimmed(name);
    return trimmedName.size() <= maxNameLength || (trimmedName.size() <= 4 * maxNameLength
                                                   && text::characterCount(trimmedName) <= maxNameLength);
}

void WorkspaceStore::save(Workspace workspace)
{
    workspace.name = text::trimmed(workspace.name);
    if (!nameFits(workspace.name) && !existingName(workspace.name)) {
        lastWriteError_ = WriteError::nameTooLong;
        lastWriteErrno_ = 0;
        lastSetAside_.reset();
        return;
    }
    commit([&] {
        const auto stored = std::find_if(workspaces_.begin(), workspaces_.end(), [&](const Workspace& w) {
            return text::equalIgnoringCase(w.name, workspace.name);
        });
        if (stored != workspaces_.end()) {
            // The choice was made among the layouts of the displays it had.
            if (!sameSignature(stored->displaySignature, workspace.displaySignature))
                stored->autoApplyChoice = false;
            stored->displaySignature = std::move(workspace.displaySignature);
            stored->windows = std::move(workspace.windows);
            if (workspace.hotKey)
                stored->hotKey = workspace.hotKey;
        } else {
            workspaces_.push_back(std::move(workspace));
        }
        return true;
    });
}

std::optional<std::string> WorkspaceStore::existingName(std::string_view name) const
{
    const std::string wanted = text::trimmed(name);
    for (const auto& workspace : workspaces_) {
        if (text::equalIgnoringCase(workspace.name, wanted))
            return workspace.name;
    }
    return std::nullopt;
}

WorkspaceStore::RenameResult WorkspaceStore::rename(std::string_view oldName, std::string_view newName)
{
    std::string name = text::trimmed(newName);
    if (name.empty() || !nameFits(name))
        return RenameResult::invalidName;
    RenameResult result = RenameResult::renamed;
    commit([&] {
        const auto found = findExact(oldName);
        if (found == workspaces_.end())
            result = RenameResult::notFound;
        else if (text::canonicallyEqual(name, oldName))
            result = RenameResult::unchanged;
        else if (std::any_of(workspaces_.begin(), workspaces_.end(), [&](const Workspace& w) {
                     return &w != &*found && text::equalIgnoringCase(w.name, name);
                 }))
            result = RenameResult::nameTaken;
        if (result != RenameResult::renamed)
            return false;
        found->name = std::move(name);
        return true;
    });
    return result;
}

void WorkspaceStore::deleteWorkspace(std::string_view name)
{
    commit([&] {
        std::erase_if(workspaces_, [&](const Workspace& w) { return text::canonicallyEqual(w.name, name); });
        return true;
    });
}

bool WorkspaceStore::restore(Workspace workspace, std::size_t index)
{
    bool inserted = false;
    commit([&] {
        if (existingName(workspace.name))
            return false;
        if (workspace.hotKey && conflict(*workspace.hotKey, workspace.name))
            workspace.hotKey.reset();
        // Likewise the automatic choice, when another layout of its displays was chosen meanwhile.
        if (workspace.autoApplyChoice
            && std::any_of(workspaces_.begin(), workspaces_.end(), [&](const Workspace& other) {
                   return other.autoApplyChoice && sameSignature(other.displaySignature, workspace.displaySignature);
               }))
            workspace.autoApplyChoice = false;
        const auto at = workspaces_.begin() + static_cast<std::ptrdiff_t>(std::min(index, workspaces_.size()));
        workspaces_.insert(at, std::move(workspace));
        inserted = true;
        return true;
    });
    // A write that failed took the change back.
    return inserted && lastWriteError_ == WriteError::none;
}

std::optional<Workspace> WorkspaceStore::conflict(const KeyCombo& combo, std::string_view excludingName) const
{
    for (const auto& workspace : workspaces_) {
        if (workspace.hotKey == combo && !text::canonicallyEqual(workspace.name, excludingName))
            return workspace;
    }
    return std::nullopt;
}

bool WorkspaceStore::setHotKey(std::optional<KeyCombo> combo, std::string_view name)
{
    bool assigned = false;
    commit([&] {
        const auto found = findExact(name);
        if (found == workspaces_.end() || (combo && conflict(*combo, name)))
            return false;
        found->hotKey = combo;
        assigned = true;
        return true;
    });
    return assigned;
}

bool WorkspaceStore::setLaunchMissingApps(bool on, std::string_view name)
{
    return setSwitch(&Workspace::launchMissingApps, on, name);
}

bool WorkspaceStore::setPlaceOpeningWindows(bool on, std::string_view name)
{
    return setSwitch(&Workspace::placeOpeningWindows, on, name);
}

bool WorkspaceStore::setSwitch(bool Workspace::*which, bool on, std::string_view name)
{
    bool set = false;
    commit([&] {
        const auto found = findExact(name);
        if (found == workspaces_.end())
            return false;
        (*found).*which = on;
        set = true;
        return true;
    });
    return set;
}

bool WorkspaceStore::setAutoApplyChoice(bool on, std::string_view name)
{
    bool set = false;
    commit([&] {
        const auto found = findExact(name);
        if (found == workspaces_.end())
            return false;
        if (on) {
            for (Workspace& other : workspaces_) {
                if (sameSignature(other.displaySignature, found->displaySignature))
                    other.autoApplyChoice = false;
            }
        }
        found->autoApplyChoice = on;
        set = true;
        return true;
    });
    return set;
}

HotKeyBindings WorkspaceStore::hotKeyBindings() const
{
    HotKeyBindings bindings;
    for (const auto& workspace : workspaces_) {
        if (workspace.hotKey)
            bindings.emplace(workspace.name, *workspace.hotKey);
    }
    return bindings;
}

std::optional<Workspace> WorkspaceStore::match(const std::vector<std::string>& signature) const
{
    const Workspace* latest = nullptr;
    for (auto it = workspaces_.rbegin(); it != workspaces_.rend(); ++it) {
        if (!sameSignature(it->displaySignature, signature))
            continue;
        if (it->autoApplyChoice)
            return *it;
        if (!latest)
            latest = &*it;
    }
    if (latest)
        return *latest;
    return std::nullopt;
}

} // namespace vantrel::core
