#pragma once

#include "core/install/InstallFileSystem.h"

#include <string>

namespace vantrel::app {

// The mover's file operations on the local file system; trashing goes to the freedesktop Trash
// under `dataHome` ($XDG_DATA_HOME).
class SystemInstallFileSystem final : public core::InstallFileSystem {
public:
    explicit SystemInstallFileSystem(std::string dataHome);

    bool exists(const std::string& path) override;
    bool isWritableDirectory(const std::string& path) override;
    // Copies into a hidden sibling first and renames it into place, so a failed copy leaves
    // nothing half-written at `to`. Symbolic links are copied as links, permissions are kept.
    bool copy(const std::string& from, const std::string& to) override;
    bool trash(const std::string& path) override;

private:
    std::string dataHome_;
};

} // namespace vantrel::app
