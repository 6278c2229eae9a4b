#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::gnome {

// Turns our GNOME Shell extension on for the user, as the Extensions application would: when
// GNOME Shell does not know the extension (an installation in the user's own folders, such as
// the bundle), a copy goes to ~/.local/share/gnome-shell/extensions with the list of this
// installation's programs it lets drive it; then GNOME Shell is asked to enable it. GNOME Shell
// on Wayland loads an extension it did not know only at the next login.
class GnomeExtensionSetup {
public:
    enum class Outcome {
        enabled,    // running now
        needsLogin, // enabled; GNOME Shell loads it at the next login
        failed,     // see `problem`
    };

    struct Result {
        Outcome outcome = Outcome::failed;
        std::string problem;
    };

    // `extension`: the shipped extension's folder; `programs`: the executables it lets drive it;
    // `userData`: $XDG_DATA_HOME (empty: the default).
    static Result enable(const std::filesystem::path& extension, const std::vector<std::filesystem::path>& programs,
                         std::filesystem::path userData = {});

    // GNOME Shell's state of our extension (its Extensions interface: 1 enabled, 2 disabled,
    // 3 error, 4 out of date, 6 initialized); 0 when GNOME Shell does not know it.
    static int shellState();
};

} // namespace vantrel::gnome
