/*
 * Keeps the standalone apply's undo record in a file for each session. location builds the path
 * from the session key and the socket folder, and read decodes whatever the file holds. write
 * either encodes the record atomically or removes the file, and drop uses it to remove this
 * session's file.
 */
#include "cli/UndoFile.h"

#include "cli/ControlProtocol.h"
#include "core/store/AtomicFile.h"
#include "core/store/RegularFile.h"
#include "platform/common/Session.h"

#include <system_error>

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
    int error = 0;
    const auto text = core::RegularFile::read(file, error, {.noLinks = true, .ownedByUser = true, .maxBytes = maxRecordBytes});
    // Any read failure is passed to decode as an empty text, which leaves decode to give no
    // record.
    return core::ApplyUndo::decode(text.value_or(std::string()));
}

bool write(const std::filesystem::path& file, const std::optional<core::ApplyUndoRecord>& record)
{
    if (!record) {
        std::error_code error;
        std::filesystem::remove(file, error);
        // Removing a file that does not exist sets no error, so dropping twice still reports
        // success.
        return !error;
    }
    const auto text = core::ApplyUndo::encode(*record);
    // False both when the record cannot be encoded and when the atomic write gives a nonzero
    // result.
    return text && core::AtomicFile::write(file, *text, 0600) == 0;
}

void drop()
{
    if (const auto file = location())
        write(*file, std::nullopt);
}

} // namespace vantrel::cli::UndoFile
