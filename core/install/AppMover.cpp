/*
 * Carries out the install move as a fixed sequence of calls on the file-system and system
 * interfaces, and wraps the result in MoveResult, which holds either the new path or a
 * MoveFailure.
 */
#include "core/install/AppMover.h"

#include <filesystem>

namespace vantrel::core {

std::optional<std::string> MoveResult::destination() const
{
    if (const auto* path = std::get_if<std::string>(&value_))
        return *path;
    return std::nullopt;
}

std::optional<MoveFailure> MoveResult::failure() const
{
    if (const auto* failure = std::get_if<MoveFailure>(&value_))
        return *failure;
    return std::nullopt;
}

AppMover::AppMover(InstallFileSystem& fileSystem, InstallSystem& system,
                   std::string destinationFolder, std::string appName)
    : fileSystem_(fileSystem)
    , system_(system)
    , destinationFolder_(std::move(destinationFolder))
    , appName_(std::move(appName))
{
}

std::string AppMover::destination() const
{
    // For example, folder "/Applications" and name "Layout Vantrel" give "/Applications/Layout
    // Vantrel.app".
    return (std::filesystem::path(destinationFolder_) / (appName_ + ".app")).string();
}

MoveResult AppMover::move(const std::string& appPath, MoveSource source)
{
    const std::string target = destination();

    // Each failure shows the original copy beside the destination folder before returning.
    if (!fileSystem_.isWritableDirectory(destinationFolder_)) {
        system_.reveal(appPath, destinationFolder_);
        return MoveResult::failed(MoveFailure::notWritable);
    }
    // Removed first because copy needs a target that does not exist yet.
    if (fileSystem_.exists(target)) {
        // A running older copy must quit before it can be replaced.
        system_.terminateRunningInstances(target);
        if (!fileSystem_.trash(target)) {
            system_.reveal(appPath, destinationFolder_);
            return MoveResult::failed(MoveFailure::couldNotReplace);
        }
    }
    if (!fileSystem_.copy(appPath, target)) {
        system_.reveal(appPath, destinationFolder_);
        return MoveResult::failed(MoveFailure::copyFailed);
    }
    // Runs only after a successful copy; what the launch returns is not checked.
    system_.launch(target);

    // The source decides what is done with the original copy.
    switch (source) {
    case MoveSource::downloads:
    case MoveSource::desktop:
        // The new copy already runs; a leftover old copy only costs disk space.
        fileSystem_.trash(appPath);
        break;
    case MoveSource::mountedImage:
        // Detached only when a volume root can be found in the path.
        if (const auto volume = InstallLocation::volumeRoot(appPath))
            system_.detachImageLater(*volume);
        break;
    // The original is left where it is.
    case MoveSource::translocated:
        break;
    }
    return MoveResult::moved(target);
}

} // namespace vantrel::core
