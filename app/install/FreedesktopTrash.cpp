/*
 * Moves items into a freedesktop trash. moveToTrash picks the home trash when the item's parent
 * folder shares a device with the home trash's deepest existing folder; otherwise it uses a
 * per-user trash at the top of the item's mount. It makes the trash's files and info folders with
 * mode 0700 and reserves a free name by exclusively creating its .trashinfo record. Only then does
 * it rename the item into files/; a failed rename removes the record again.
 */
#include "app/install/FreedesktopTrash.h"

#include <QByteArray>
#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace vantrel::app::FreedesktopTrash {

namespace fs = std::filesystem;

namespace {

// lstat, not stat, so a symbolic link is judged by where it sits rather than by its target;
// nullopt when the path cannot be examined.
std::optional<dev_t> deviceOf(const fs::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status.st_dev;
}

// The deepest existing folder on the way to `path`.
fs::path existingAncestor(fs::path path)
{
    std::error_code error;
    // The home trash may not exist yet: for ~/.local/share/Trash on a fresh account this steps up
    // to ~/.local/share or ~, whose device is then compared. It stops at the root.
    while (!path.empty() && !fs::exists(path, error) && path != path.root_path())
        path = path.parent_path();
    return path;
}

// The mount point holding `path`: the highest ancestor still on its device.
fs::path topDirectory(const fs::path& path)
{
    const auto device = deviceOf(path);
    fs::path top = path;
    // Climbs while each parent reports the same device. E.g. for /media/u/stick/dir on its own
    // mount, it stops at /media/u/stick because /media/u lies on another device.
    for (fs::path up = path.parent_path(); !up.empty(); up = up.parent_path()) {
        if (deviceOf(up) != device)
            break;
        top = up;
        if (up == up.root_path())
            break;
    }
    return top;
}

bool makePrivateFolders(const fs::path& trash)
{
    std::error_code error;
    // An existing directory is kept as it is. A missing one is created and set to 0700, and any
    // failure refuses this trash.
    for (const fs::path& folder : {trash, trash / "files", trash / "info"}) {
        if (fs::is_directory(fs::symlink_status(folder, error)))
            continue;
        fs::create_directories(folder, error);
        if (error || ::chmod(folder.c_str(), 0700) != 0)
            return false;
    }
    return true;
}

// The trash for items on the file system mounted at `top`: $top/.Trash/$uid when the
// administrator provided a sticky, non-linked .Trash, else $top/.Trash-$uid.
std::optional<fs::path> topTrash(const fs::path& top)
{
    const std::string uid = std::to_string(::getuid());
    struct stat status {};
    const fs::path shared = top / ".Trash";
    // The shared .Trash counts only when lstat sees a real directory with the sticky bit.
    // Otherwise, or when its per-uid folder cannot be made, the .Trash-<uid> form is tried, e.g.
    // /media/u/stick/.Trash-1000.
    if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)) {
        const fs::path mine = shared / uid;
        if (makePrivateFolders(mine))
            return mine;
    }
    const fs::path own = top / (".Trash-" + uid);
    if (makePrivateFolders(own))
        return own;
    return std::nullopt;
}

// Creates info/<name>.trashinfo exclusively for a name not yet used; the chosen name.
std::optional<std::string> reserveName(const fs::path& trash, const std::string& baseName, const QByteArray& record)
{
    // Candidates run base, base.2, base.3 … base.9999. A name is skipped when files/ already holds
    // it or its record exists, and O_EXCL makes creating the record the claim on the name.
    for (int n = 1; n < 10'000; ++n) {
        const std::string name = n == 1 ? baseName : baseName + "." + std::to_string(n);
        std::error_code error;
        if (fs::exists(fs::symlink_status(trash / "files" / name, error)))
            continue;
        const fs::path info = trash / "info" / (name + ".trashinfo");
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // A short write or a failed close removes the partial record and gives up rather than
        // trying the next name.
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(info.c_str());
            return std::nullopt;
        }
        return name;
    }
    return std::nullopt;
}

} // namespace

bool moveToTrash(const std::string& pathText, const std::string& dataHome)
{
    std::error_code error;
    // lexically_normal keeps a trailing slash as an empty filename, e.g. "/home/u/X.app/", so the
    // item is then taken from the parent path; the root itself is refused.
    const fs::path path = fs::absolute(fs::path(pathText), error).lexically_normal();
    if (error || !fs::exists(fs::symlink_status(path, error)) || path == path.root_path())
        return false;
    const fs::path item = path.filename().empty() ? path.parent_path() : path;

    const fs::path homeTrash = fs::path(dataHome) / "Trash";
    fs::path trash;
    fs::path recordedPath = item; // absolute in the home trash, relative to the top elsewhere
    if (deviceOf(item.parent_path()) == deviceOf(existingAncestor(homeTrash))) {
        if (!makePrivateFolders(homeTrash))
            return false;
        trash = homeTrash;
    } else {
        const fs::path top = topDirectory(item.parent_path());
        const auto found = topTrash(top);
        if (!found)
            return false;
        trash = *found;
        // Outside the home trash, Path is relative to the mount, e.g. /media/u/stick/dir/X.app is
        // recorded as dir/X.app.
        recordedPath = item.lexically_relative(top);
    }

    // Path is percent-encoded except for slashes, e.g. a space becomes %20. DeletionDate is local
    // time as yyyy-MM-ddTHH:mm:ss.
    const QByteArray record = QByteArray("[Trash Info]\nPath=")
        + QByteArray::fromStdString(recordedPath.string()).toPercentEncoding("/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + "\n";
    const auto name = reserveName(trash, item.filename().string(), record);
    if (!name)
        return false;
    // On failure the reserved record is removed, so the trash lists no entry without an item.
    if (std::rename(item.c_str(), (trash / "files" / *name).c_str()) != 0) {
        fs::remove(trash / "info" / (*name + ".trashinfo"), error);
        return false;
    }
    return true;
}

} // namespace vantrel::app::FreedesktopTrash
