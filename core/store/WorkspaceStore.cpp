#include "core/store/WorkspaceStore.h"

#include "core/records/DisplaySignature.h"
#include "core/records/WorkspaceJson.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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

// Creates `folder` and any missing parents. New folders are private to the user, as the XDG base
// directory rules ask; existing ones are left as they are. Failures are left for the writes to
// meet.
void createFolders(const fs::path& folder)
{
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// The whole content of `file`, or nothing when it cannot be read. `missing` tells whether it
// failed because there is no such file.
std::optional<std::string> readFile(const fs::path& file, bool& missing)
{
    missing = false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    std::string content;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Replaces `target` by `bytes` so that a reader sees either the old or the whole new content:
// a temporary file in the same folder is written, flushed to disk and renamed over the target.
// On failure the target is untouched and no temporary file remains.
bool writeAtomically(const fs::path& target, std::string_view bytes)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    static unsigned counter = 0;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder
            / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-"
               + std::to_string(counter++));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // A file the user made private stays private; a new one gets the umask's default.
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(fd, status.st_mode & 07777);

    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Flush the folder too, so that the rename survives a crash.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace

WorkspaceStore::WorkspaceStore()
    : file_(defaultLocation())
{
    createFolders(file_.parent_path());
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

void WorkspaceStore::load()
{
    bool missing = false;
    const auto content = readFile(file_, missing);
    std::optional<std::vector<Workspace>> decoded;
    if (content)
        decoded = WorkspaceJson::decode(*content);
    if (decoded) {
        workspaces_ = std::move(*decoded);
    } else if (!missing) {
        loadFailed_ = true;
        unreadableInPlace_ = true;
    }
}

void WorkspaceStore::write()
{
    const auto text = WorkspaceJson::encode(workspaces_);
    if (!text)
        return;
    if (unreadableInPlace_ && !moveUnreadableAside())
        return; // never replace a file whose content could not be kept
    writeAtomically(file_, *text);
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
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

std::vector<Workspace>::iterator WorkspaceStore::findExact(std::string_view name)
{
    return std::find_if(workspaces_.begin(), workspaces_.end(),
                        [&](const Workspace& w) { return text::canonicallyEqual(w.name, name); });
}

void WorkspaceStore::save(Workspace workspace)
{
    workspace.name = text::trimmed(workspace.name);
    const auto stored = std::find_if(workspaces_.begin(), workspaces_.end(), [&](const Workspace& w) {
        return text::equalIgnoringCase(w.name, workspace.name);
    });
    if (stored != workspaces_.end()) {
        stored->displaySignature = std::move(workspace.displaySignature);
        stored->windows = std::move(workspace.windows);
        if (workspace.hotKey)
            stored->hotKey = workspace.hotKey;
    } else {
        workspaces_.push_back(std::move(workspace));
    }
    write();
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
    if (name.empty())
        return RenameResult::invalidName;
    const auto found = findExact(oldName);
    if (found == workspaces_.end())
        return RenameResult::notFound;
    if (text::canonicallyEqual(name, oldName))
        return RenameResult::unchanged;
    for (auto it = workspaces_.begin(); it != workspaces_.end(); ++it) {
        if (it != found && text::equalIgnoringCase(it->name, name))
            return RenameResult::nameTaken;
    }
    found->name = std::move(name);
    write();
    return RenameResult::renamed;
}

void WorkspaceStore::deleteWorkspace(std::string_view name)
{
    std::erase_if(workspaces_, [&](const Workspace& w) { return text::canonicallyEqual(w.name, name); });
    write();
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
    const auto found = findExact(name);
    if (found == workspaces_.end())
        return false;
    if (combo && conflict(*combo, name))
        return false;
    found->hotKey = combo;
    write();
    return true;
}

bool WorkspaceStore::setLaunchMissingApps(bool on, std::string_view name)
{
    const auto found = findExact(name);
    if (found == workspaces_.end())
        return false;
    found->launchMissingApps = on;
    write();
    return true;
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
    for (auto it = workspaces_.rbegin(); it != workspaces_.rend(); ++it) {
        if (sameSignature(it->displaySignature, signature))
            return *it;
    }
    return std::nullopt;
}

} // namespace vantrel::core
