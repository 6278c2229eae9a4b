#include "cli/UndoFile.h"

#include "cli/ControlProtocol.h"
#include "core/store/AtomicFile.h"
#include "platform/common/Session.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cli::UndoFile {

namespace {

// Records are a few kilobytes; anything much larger is not ours.
constexpr off_t maxRecordBytes = 16 * 1024 * 1024;

} // namespace

std::optional<std::filesystem::path> location()
{
    const auto key = ControlProtocol::sessionKey(platform::SessionEnvironment::current());
    if (!key)
        return std::nullopt;
    const auto folder = ControlProtocol::prepareSocketDirectory();
    if (!folder)
        return std::nullopt;
    return *folder / ("undo-" + *key + ".json");
}

std::optional<core::ApplyUndoRecord> read(const std::filesystem::path& file)
{
    // Only a regular file of this user, not followed through a link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() && info.st_size < maxRecordBytes) {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return core::ApplyUndo::decode(text);
}

bool write(const std::filesystem::path& file, const std::optional<core::ApplyUndoRecord>& record)
{
    if (!record) {
        std::error_code error;
        std::filesystem::remove(file, error);
        return !error;
    }
    const auto text = core::ApplyUndo::encode(*record);
    return text && core::AtomicFile::write(file, *text, 0600) == 0;
}

void drop()
{
    if (const auto file = location())
        write(*file, std::nullopt);
}

} // namespace vantrel::cli::UndoFile
