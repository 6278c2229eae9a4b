#pragma once

#include <string>

namespace vantrel::app::FreedesktopTrash {

// Moves `path` (a file or a whole folder) into the freedesktop Trash: the home trash in
// `dataHome` ($XDG_DATA_HOME) when the item lies on the same file system, else the trash at the
// top of the item's file system. Writes the .trashinfo record first, so a file manager can put
// the item back. False when the item could not be trashed; it is then left where it was.
bool moveToTrash(const std::string& path, const std::string& dataHome);

} // namespace vantrel::app::FreedesktopTrash
