#pragma once

#include <string>

// Our own rather than QFile::moveToTrash, which the Qt of our platform (6.4) does not get right:
// it writes the .trashinfo Path without the percent-encoding the freedesktop Trash specification
// requires, and when $XDG_DATA_HOME does not exist yet it moves the item into files/ under the
// current directory instead and reports success. (It also names a second item of the same name
// "name-0001" where this one keeps "name.2".)
namespace vantrel::app::FreedesktopTrash {

// Moves `path` (a file or a whole folder) into the freedesktop Trash: the home trash in
// `dataHome` ($XDG_DATA_HOME) when the item lies on the same file system, else the trash at the
// top of the item's file system. Writes the .trashinfo record first, so a file manager can put
// the item back. False when the item could not be trashed; it is then left where it was.
bool moveToTrash(const std::string& path, const std::string& dataHome);

} // namespace vantrel::app::FreedesktopTrash
