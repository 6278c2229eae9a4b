#pragma once

#include "core/install/InstallFileSystem.h"
#include "core/install/InstallLocation.h"
#include "core/install/InstallSystem.h"

#include <optional>
#include <string>
#include <variant>

namespace vantrel::core {

enum class MoveFailure {
    notWritable,     // the destination folder cannot be written
    couldNotReplace, // an existing copy at the destination cannot be moved to the Trash
    copyFailed,      // the copy failed
};

// The outcome of a move: the path of the new copy, or why it failed.
class MoveResult {
public:
    static MoveResult moved(std::string destination) { return MoveResult(std::move(destination)); }
    static MoveResult failed(MoveFailure failure) { return MoveResult(failure); }

    bool isMoved() const { return std::holds_alternative<std::string>(value_); }
    // The path of the new copy; nothing after a failure.
    std::optional<std::string> destination() const;
    // Why the move failed; nothing after a move.
    std::optional<MoveFailure> failure() const;

    friend bool operator==(const MoveResult&, const MoveResult&) = default;

private:
    explicit MoveResult(std::variant<std::string, MoveFailure> value)
        : value_(std::move(value))
    {
    }

    std::variant<std::string, MoveFailure> value_;
};

// Copies the running application into the destination folder, replacing an older copy, starts
// the new copy and tidies the old location. Every failure leaves the old copy untouched and shows
// it next to the opened destination folder.
class AppMover {
public:
    static constexpr const char* defaultAppName = "Layout Vantrel";

    AppMover(InstallFileSystem& fileSystem, InstallSystem& system, std::string destinationFolder,
             std::string appName = defaultAppName);

    // The path the application is copied to: the destination folder + appName + ".app".
    std::string destination() const;

    MoveResult move(const std::string& appPath, MoveSource source);

private:
    InstallFileSystem& fileSystem_;
    InstallSystem& system_;
    std::string destinationFolder_;
    std::string appName_;
};

} // namespace vantrel::core
