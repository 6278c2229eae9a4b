#pragma once

#include "app/install/FileManager.h"
#include "core/install/InstallSystem.h"

#include <QString>

#include <chrono>

namespace vantrel::app {

// The mover's process and desktop operations on Linux.
class SystemInstall final : public core::InstallSystem {
public:
    // `executableName` is the program inside a bundle's bin/ folder that `launch` starts.
    SystemInstall(QString executableName, FileManager fileManager = FileManager());

    // Sends SIGTERM to every process of this user whose executable lies inside `path` (other than
    // this one) and waits until they are gone, at most `terminationWait`.
    void terminateRunningInstances(const std::string& path) override;
    // Starts <path>/bin/<executable> detached from this process, marked as the copy that replaces
    // this one (ReplacingCopy::variable), so that it waits for this one to end.
    void launch(const std::string& path) override;
    // Unmounts `volume` three seconds from now, from a shell that outlives this process; the
    // path reaches the script only as its first argument.
    void detachImageLater(const std::string& volume) override;
    // Shows `app` selected in the file manager, then opens `folder`.
    void reveal(const std::string& app, const std::string& folder) override;

    static constexpr std::chrono::milliseconds terminationWait{3000};
    static constexpr std::chrono::milliseconds terminationPoll{100};
    static constexpr const char* detachScript = "sleep 3; umount \"$1\" >/dev/null 2>&1";

private:
    QString executableName_;
    FileManager fileManager_;
};

} // namespace vantrel::app
