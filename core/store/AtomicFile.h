#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

// Replacing a file so that a reader sees either the old or the whole new content.
namespace vantrel::core::AtomicFile {

// Replaces `target` by `bytes`, with permissions `mode`, and returns 0, or errno on failure with
// the target untouched. The new content is written to an unnamed file in the same folder
// (O_TMPFILE), flushed, given a name and renamed over the target, so a writer killed while
// writing leaves nothing behind. Where the file system has no unnamed files, a named temporary
// file (`temporaryPrefix`) takes its place; the caller removes those a killed writer left.
int write(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

// `.<name>.tmp-`: the prefix of the named temporary files beside `target`.
std::string temporaryPrefix(const std::filesystem::path& target);

} // namespace vantrel::core::AtomicFile
