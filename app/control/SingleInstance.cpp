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
    const auto folder = Protocol::prepareSocketDirectory(&instance.problem_);
    if (!folder)
        return instance;

    core::FileLock::Failure failure {};
    int error = 0;
    instance.lock_ = core::FileLock::acquire(*folder / *lockName, std::chrono::milliseconds(0), &failure, &error);
    if (instance.lock_) {
        instance.state_ = State::primary;
        instance.socketPath_ = *folder / *socketName;
    } else if (failure == core::FileLock::Failure::busy) {
        instance.state_ = State::elsewhere;
    } else {
        instance.problem_ = (*folder / *lockName).string() + ": " + std::strerror(error);
    }
    return instance;
}

} // namespace vantrel::app
