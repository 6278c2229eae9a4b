#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace vantrel::core {

// An exclusive advisory lock (flock) on a lock file, held while the object lives. The lock file
// is created private to the user when missing and is never removed: removing it would let two
// holders lock two different files of the same name.
class FileLock {
public:
    enum class Failure { busy, error };

    // Waits at most `patience` for the lock (zero: one attempt). Nothing on failure, with `failure`
    // and `error` (an errno value, for `Failure::error`) saying why.
    static std::optional<FileLock> acquire(const std::filesystem::path& lockFile,
                                           std::chrono::milliseconds patience,
                                           Failure* failure = nullptr, int* error = nullptr);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd)
        : fd_(fd)
    {
    }
    int fd_ = -1;
};

} // namespace vantrel::core
