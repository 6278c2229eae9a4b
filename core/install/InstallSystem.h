#pragma once

#include <string>

namespace vantrel::core {

// The process and desktop operations the mover needs. Paths are absolute POSIX paths.
class InstallSystem {
public:
    virtual ~InstallSystem() = default;

    // Asks every running instance of the application at `path` to quit; returns when they have
    // quit or after a bounded wait.
    virtual void terminateRunningInstances(const std::string& path) = 0;
    // Starts the application at `path` as a new instance, without waiting.
    virtual void launch(const std::string& path) = 0;
    // Arranges for the disk image mounted at `volume` to be ejected a few seconds after this
    // process has ended.
    virtual void detachImageLater(const std::string& volume) = 0;
    // Shows the application selected in a file manager and opens `folder`, so that the user can
    // move it by hand.
    virtual void reveal(const std::string& app, const std::string& folder) = 0;
};

} // namespace vantrel::core
