#pragma once

#include <string>

namespace vantrel::core {

// The file operations the mover needs. Paths are absolute POSIX paths. Failures are results,
// never exceptions.
class InstallFileSystem {
public:
    virtual ~InstallFileSystem() = default;

    // Something exists at the path.
    virtual bool exists(const std::string& path) = 0;
    // The path exists, is a directory, and this process may write into it.
    virtual bool isWritableDirectory(const std::string& path) = 0;
    // Copies the item (a whole directory tree) to `to`, which must not exist yet; false on failure.
    virtual bool copy(const std::string& from, const std::string& to) = 0;
    // Moves the item to the user's Trash; false on failure.
    virtual bool trash(const std::string& path) = 0;
};

} // namespace vantrel::core
