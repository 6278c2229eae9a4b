/*
 * Gives the mover its file checks, copy and trash on the real disk. Trashing goes to
 * FreedesktopTrash, with the data folder fixed at construction.
 */
#include "app/install/SystemInstallFileSystem.h"

#include "app/install/FreedesktopTrash.h"

#include <unistd.h>

#include <filesystem>
#include <random>

namespace vantrel::app {

namespace fs = std::filesystem;

SystemInstallFileSystem::SystemInstallFileSystem(std::string dataHome)
    : dataHome_(std::move(dataHome))
{
}

bool SystemInstallFileSystem::exists(const std::string& path)
{
    std::error_code error;
    // symlink_status makes a dangling link count as existing.
    return fs::exists(fs::symlink_status(path, error));
}

bool SystemInstallFileSystem::isWritableDirectory(const std::string& path)
{
    std::error_code error;
    // Write and search permission together are needed to create entries in the folder.
    return fs::is_directory(path, error) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool SystemInstallFileSystem::copy(const std::string& from, const std::string& to)
{
    std::error_code error;
    const fs::path target(to);
    if (fs::exists(fs::symlink_status(target, error)) || !fs::exists(from, error))
        return false;
    // Copies into a hidden sibling such as .X.app.partial-123456, then renames it into place, so
    // the target never appears half-copied. On error the partial copy is removed. An existing
    // target makes the copy refuse.
    const fs::path partial = target.parent_path()
        / ("." + target.filename().string() + ".partial-" + std::to_string(std::random_device{}()));
    fs::copy(from, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error)
        fs::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return false;
    }
    return true;
}

bool SystemInstallFileSystem::trash(const std::string& path)
{
    return FreedesktopTrash::moveToTrash(path, dataHome_);
}

} // namespace vantrel::app
