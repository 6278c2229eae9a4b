/*
 * Reads one boolean from the tray application's INI settings without Qt. defaultLocation finds the
 * file from the environment, and generalBool loads the whole file and passes its text to
 * boolValue, which scans it line by line while tracking the current section.
 */
#include "cli/SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantrel::cli::SettingsFile {
namespace {

std::string_view trim(std::string_view s)
{
    // Only ASCII blanks count as space, and '\r' is among them, so a file with CRLF line ends
    // reads the same as one with LF.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::filesystem::path> defaultLocation()
{
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config
        && std::filesystem::path(config).is_absolute()) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return base / "Vantrel" / "Vantrel.conf";
}

std::optional<bool> boolValue(std::string_view text, std::string_view section, std::string_view key)
{
    std::string_view current;
    std::optional<bool> found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // Without a newline the rest is the last line, and text becomes empty so the loop ends
        // after it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // A header with no ']' takes the rest of the line as its name, so "[General" still
            // selects General.
            current = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
            continue;
        }
        if (current != section)
            continue;
        const auto equals = line.find('=');
        // The key is compared exactly after trimming, so a different case is a different key; a
        // line with no '=' is skipped.
        if (equals == std::string_view::npos || trim(line.substr(0, equals)) != key)
            continue;
        std::string_view value = trim(line.substr(equals + 1));
        // For example, "\"false\"" becomes false, but a lone quote character is kept and reads as
        // true.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The last occurrence wins, as in QSettings.
        found = !(value.empty() || value == "0" || equalsIgnoringAsciiCase(value, "false"));
    }
    return found;
}

bool generalBool(const std::filesystem::path& file, std::string_view key)
{
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file gives false, the same as an absent key.
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    return boolValue(content.str(), "General", key).value_or(false);
}

} // namespace vantrel::cli::SettingsFile
