#include "core/store/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace vantrel::core {

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lockFile,
                                          std::chrono::milliseconds patience, Failure* failure, int* error)
{
    auto fail = [&](Failure why, int code) -> std::optional<FileLock> {
        if (failure)
            *failure = why;
        if (error)
            *error = code;
        return std::nullopt;
    };
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(Failure::error, errno);
    FileLock lock(fd);

    // flock has no timeout of its own; a holder keeps it for one read-modify-write, a few
    // milliseconds, so short naps with a growing interval waste little. A stopped or hung holder
    // ends the wait at `patience` instead of freezing the caller.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto nap = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return fail(Failure::error, errno);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return fail(Failure::busy, EWOULDBLOCK);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
        nap = std::min(nap * 2, std::chrono::microseconds(20'000));
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_)
{
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock()
{
    // Closing the last descriptor of the open file releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vantrel::core
