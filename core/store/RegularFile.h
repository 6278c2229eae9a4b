#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

// Reading a file that must be a regular file, without ever blocking on something else standing
// at its path (a FIFO would wait for a writer forever).
namespace vantrel::core::RegularFile {

// `error` for something at the path that is neither a regular file nor a folder (a FIFO, a
// socket, a device), or one the caller's conditions refuse.
constexpr int notRegular = -1;

struct Conditions {
    // Refuse a symbolic link at the path instead of reading its target.
    bool noLinks = false;
    // Refuse a file of another user.
    bool ownedByUser = false;
    // Refuse a larger file.
    std::optional<off_t> maxBytes = std::nullopt;
};

// The whole content of `file`, or nothing with `error` set: an errno value (ENOENT or ENOTDIR when
// there is no such file, EISDIR for a folder) or `notRegular`.
std::optional<std::string> read(const std::filesystem::path& file, int& error, const Conditions& conditions = {});

} // namespace vantrel::core::RegularFile
