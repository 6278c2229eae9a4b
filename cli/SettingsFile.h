#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The tray application's settings file, read without Qt: the INI file that QSettings writes at
// $XDG_CONFIG_HOME/Vantrel/Vantrel.conf, with its plain keys in the [General] section.
namespace vantrel::cli::SettingsFile {

// $XDG_CONFIG_HOME/Vantrel/Vantrel.conf; $XDG_CONFIG_HOME defaults to ~/.config and is ignored
// unless it is an absolute path. Nothing when neither it nor HOME gives a place.
std::optional<std::filesystem::path> defaultLocation();

// The boolean `key` of `section` in INI `text`, read the way QSettings reads a boolean: false for
// an empty value, "0" and "false" (any case), true for anything else; nothing when the key is
// absent. Quotes around the value are removed; lines starting with ';' or '#' are comments.
std::optional<bool> boolValue(std::string_view text, std::string_view section, std::string_view key);

// `key` of [General] in the file at `file`; false when the file or the key is missing.
bool generalBool(const std::filesystem::path& file, std::string_view key);

} // namespace vantrel::cli::SettingsFile
