#pragma once

#include <QString>

namespace vantrel::app {

// The menu entry of a bundle that lives in the user's applications folder: its desktop entry
// in $XDG_DATA_HOME/applications, starting the bundle's program, and its icon copied into
// $XDG_DATA_HOME/icons/hicolor, where the desktop's menu finds them.
namespace UserMenuEntry {

// `bundle` is the "<name>.app" folder, `executableName` the program in its bin/ folder,
// `dataHome` the user's data folder. False when the entry could not be written.
bool install(const QString& bundle, const QString& executableName, const QString& dataHome);

} // namespace UserMenuEntry

} // namespace vantrel::app
