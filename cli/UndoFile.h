#pragma once

#include "core/engine/ApplyUndo.h"

#include <filesystem>
#include <optional>

// Where vantrelctl on its own keeps the undo record of its last apply between two runs:
// `undo-<session>.json` in the private runtime folder of the control socket (0700), written
// atomically with mode 0600. While the tray application runs, vantrelctl's commands go to it and it
// keeps the record in memory; at its start it drops the file, so that a record never outlives
// the session's application and an undo never puts back windows of an older apply.
namespace vantrel::cli::UndoFile {

// The file for this process's session, its folder made ready; nothing without a session or a
// private folder.
std::optional<std::filesystem::path> location();

// The record in `file`; nothing when there is none or it cannot be read as one.
std::optional<core::ApplyUndoRecord> read(const std::filesystem::path& file);

// Replaces `file` by `record`, or removes it for nothing. False when that failed.
bool write(const std::filesystem::path& file, const std::optional<core::ApplyUndoRecord>& record);

// Removes the file of this session, if any.
void drop();

} // namespace vantrel::cli::UndoFile
