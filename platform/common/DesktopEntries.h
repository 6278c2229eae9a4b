#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

// Application names from the .desktop files of the XDG data folders. Read here rather than with
// GLib's GKeyFile: a listing needs only Name and StartupWMClass, and must not load GLib (vantrelctl
// loads it only to start applications).
namespace DesktopEntries {

// The localised Name of the application `applicationId` (a desktop-file id such as
// "org.gnome.TextEditor", or a WM_CLASS class such as "XTerm"): the file <id>.desktop, else
// <lower-case id>.desktop, else the one whose StartupWMClass is the id. Nothing when no file
// matches. Looked up once per id for the life of the process (it reads files).
std::optional<std::string> applicationName(const std::string& applicationId);

// The desktop entry of the application `applicationId`, found as `applicationName` finds it:
// only inside `applicationFolders()`; an id holding "/" or NUL or starting with "." names none.
// Not cached: a launch must see an application installed a moment ago.
std::optional<std::filesystem::path> desktopFile(const std::string& applicationId);

// The folders searched, most important first: $XDG_DATA_HOME (default ~/.local/share), then
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), each with "applications" appended.
std::vector<std::string> applicationFolders();

// The value of Name in the text of a .desktop file for the given message locale (for example
// "ja_JP.UTF-8" or "de_DE@euro"), following the Desktop Entry rules: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang, then the plain Name. Nothing without a [Desktop Entry] Name
// or when the entry is marked Hidden.
std::optional<std::string> localizedName(std::string_view fileText, std::string_view locale);

// The message locale of the process: LC_ALL, else LC_MESSAGES, else LANG; empty for C/POSIX.
std::string messageLocale();

} // namespace DesktopEntries
} // namespace vantrel::platform
