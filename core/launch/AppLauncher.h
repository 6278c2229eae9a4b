#pragma once

#include <string>

namespace vantrel::core {

enum class LaunchResult {
    started,        // the application is starting
    noDesktopEntry, // no desktop entry of the XDG applications folders belongs to the id
    refused,        // the id or the entry may not be started (such as this application itself)
    failed,         // the entry was found but the system could not start it
};

// Starts the application a window's application id belongs to, the way the desktop starts it from
// its menu: through the application's desktop entry, never through a shell and never a command
// guessed from the id.
class AppLauncher {
public:
    virtual ~AppLauncher() = default;

    // Starts one instance of the application; does not wait for its windows.
    virtual LaunchResult launch(const std::string& applicationId) = 0;
};

} // namespace vantrel::core
