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

// At the start of `executablePath`: a bundle in `applicationsFolder` that was put there by hand
// (not moved by the offer) has no menu entry yet, or finds one that starts a program that is
// gone; it installs its own. An entry that starts another existing copy is left as it is, and so
// is everything for a program that is not a bundle in that folder (a system install, a build).
// True when it wrote the entry.
bool refresh(const QString& executablePath, const QString& applicationsFolder, const QString& dataHome);

} // namespace UserMenuEntry

} // namespace vantrel::app
