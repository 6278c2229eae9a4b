/*
 * Decides at launch whether this process is the display's instance. claim() resolves the socket
 * and lock names, prepares the private socket folder and tries the lock there without waiting. On
 * success it tries the same lock name in every other socket folder, and a busy lock in any of them
 * means another instance, so all locks are given up. The returned object holds its locks for as
 * long as it lives.
 */
#include "app/control/SingleInstance.h"

#include "cli/ControlProtocol.h"

#include <chrono>
#include <cstring>

namespace vantrel::app {

SingleInstance SingleInstance::claim()
{
    namespace Protocol = cli::ControlProtocol;
    SingleInstance instance;
    const auto socketName = Protocol::socketName();
    const auto lockName = Protocol::instanceLockName();
    if (!socketName || !lockName) {
        instance.problem_ = "DISPLAY is not a display name";
        return instance;
    }
    // On failure the folder preparation writes its reason into problem_, and the state stays
    // noPlace.
    const auto folder = Protocol::prepareSocketDirectory(&instance.problem_);
    if (!folder)
        return instance;

    core::FileLock::Failure failure {};
    int error = 0;
    // A zero timeout makes this a single try; a lock held elsewhere reports Failure::busy at once.
    instance.lock_ = core::FileLock::acquire(*folder / *lockName, std::chrono::milliseconds(0), &failure, &error);
    if (instance.lock_) {
        // The same lock in the folders another environment would choose: an instance started
        // there holds one of them.
        for (const auto& other : Protocol::socketDirectories()) {
            if (other == *folder || !Protocol::prepareSocketDirectory(other))
                continue; // a folder that is not ours cannot hold an instance of ours either
            // A lock here that fails for a reason other than busy is passed over rather than taken
            // as another instance.
            auto lock = core::FileLock::acquire(other / *lockName, std::chrono::milliseconds(0), &failure, &error);
            if (lock) {
                instance.otherLocks_.push_back(std::move(*lock));
            } else if (failure == core::FileLock::Failure::busy) {
                // Releases everything taken so far, so that this losing process keeps no lock that
                // the real instance's folders could show.
                instance.lock_.reset();
                instance.otherLocks_.clear();
                instance.state_ = State::elsewhere;
                return instance;
            }
        }
        instance.state_ = State::primary;
        instance.socketPath_ = *folder / *socketName;
    } else if (failure == core::FileLock::Failure::busy) {
        instance.state_ = State::elsewhere;
    } else {
        // The state stays noPlace, with the lock path and the system's error text as the reason.
        instance.problem_ = (*folder / *lockName).string() + ": " + std::strerror(error);
    }
    return instance;
}

} // namespace vantrel::app
