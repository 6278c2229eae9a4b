/*
 * Reads a whole file only after checking, on the open descriptor itself, that it is a regular file
 * meeting the caller's conditions, so the checks and the read concern the same file.
 */
#include "core/store/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::core::RegularFile {

std::optional<std::string> read(const std::filesystem::path& file, int& error, const Conditions& conditions)
{
    error = 0;
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; with noLinks, O_NOFOLLOW
    // makes a symbolic link fail with ELOOP.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (conditions.noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // ENXIO: a socket; ELOOP: a link where none is wanted.
        error = errno == ENXIO || (errno == ELOOP && conditions.noLinks) ? notRegular : errno;
        return std::nullopt;
    }
    struct stat status {};
    const bool statted = ::fstat(fd, &status) == 0;
    if (!statted || !S_ISREG(status.st_mode) || (conditions.ownedByUser && status.st_uid != ::getuid())
        || (conditions.maxBytes && status.st_size > *conditions.maxBytes)) {
        // A folder reports EISDIR; any other refusal, including a wrong owner or an oversized
        // file, reports notRegular.
        error = !statted ? errno : S_ISDIR(status.st_mode) ? EISDIR : notRegular;
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    // st_size is only a hint for the reservation: the loop reads until read returns 0.
    content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

} // namespace vantrel::core::RegularFile
