#include "core/store/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantrel::core::AtomicFile {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace

std::string temporaryPrefix(const fs::path& target)
{
    return "." + target.filename().string() + ".tmp-";
}

namespace {

// A name for a temporary file beside `target` that no file has now.
fs::path freeTemporaryName(const fs::path& folder, const fs::path& target)
{
    static unsigned counter = 0;
    for (;;) {
        fs::path name = folder / (temporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        struct stat status {};
        if (::lstat(name.c_str(), &status) != 0 && errno == ENOENT)
            return name;
    }
}

// The content goes to the open file `fd`, private to the user, and is flushed to disk.
bool fillPrivately(int fd, std::string_view bytes, mode_t mode)
{
    // fchmod, not the open's mode: the umask must not widen or narrow what the user chose.
    return ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
}

} // namespace

int write(const fs::path& target, std::string_view bytes, mode_t mode)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::path temporary;
    bool written = false;

    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (!fillPrivately(fd, bytes, mode)) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        // Naming an open unnamed file takes its /proc path (AT_EMPTY_PATH needs a privilege).
        temporary = freeTemporaryName(folder, target);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        written = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        ::close(fd);
        // Without /proc, fall back to a named file below.
    }
    if (!written) {
        temporary = freeTemporaryName(folder, target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno;
        bool ok = fillPrivately(fd, bytes, mode);
        int error = ok ? 0 : errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            ::unlink(temporary.c_str());
            return error;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    // Flush the folder too, so that the rename survives a crash.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return 0;
}

} // namespace vantrel::core::AtomicFile
