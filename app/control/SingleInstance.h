#pragma once

#include "core/store/FileLock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

// One application per user and display. The first to take the instance lock of its display
// (`instance-<display>.lock` beside the control socket, see cli/ControlProtocol.h) is the
// instance, for as long as it runs; the lock is atomic, so two launches at the same moment cannot
// both win, and the lock dies with its process, so a crash leaves nothing that blocks the next
// launch. Only the holder may replace the socket file.
//
// The instance also takes the lock of its display in every other folder a launch could choose
// (with and without XDG_RUNTIME_DIR), so that launches from different environments find each
// other. Without a private folder for the lock there is no instance: the application does not
// start rather than run beside another.
class SingleInstance {
public:
    enum class State {
        primary,   // this process holds the lock and serves the socket
        elsewhere, // another process holds it
        noPlace,   // no private folder for the socket and the lock, or no display name
    };

    // One attempt, without waiting.
    static SingleInstance claim();

    State state() const { return state_; }
    // Where the primary instance listens.
    const std::filesystem::path& socketPath() const { return socketPath_; }
    // Why there is no place (for State::noPlace).
    const std::string& problem() const { return problem_; }

private:
    State state_ = State::noPlace;
    std::filesystem::path socketPath_;
    std::string problem_;
    std::optional<core::FileLock> lock_;
    std::vector<core::FileLock> otherLocks_;
};

} // namespace vantrel::app
