#pragma once

#include <string>
#include <vector>

namespace vantrel::cli {

class CommandHost;

// The exit status of a command and what it wrote. `out` holds data and the Japanese status texts,
// `err` the error sentences; both end with a line break when not empty.
struct CommandResult {
    int exitCode = 0;
    std::string out;
    std::string err;

    friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

// Exit statuses shared by every command.
namespace ExitCode {
inline constexpr int ok = 0;
inline constexpr int failure = 1;        // the workspace file is unreadable, or the running app did not answer
inline constexpr int usage = 2;          // unknown command or option, missing argument, unparsable input
inline constexpr int nameExists = 3;     // save: the name exists ignoring case and --overwrite was not given
inline constexpr int notFound = 4;       // no such workspace, or an invalid (empty) name
inline constexpr int conflict = 5;       // shortcut in use, name taken
inline constexpr int noWindowSystem = 6; // no X display or no EWMH window manager to work with
} // namespace ExitCode

// Runs one vantrelctl command, `args` without the program name (for example {"save", "Desk"}).
// Never throws; every problem becomes an exit status and a sentence in `err`.
CommandResult runCommand(const std::vector<std::string>& args, CommandHost& host);

// True when `args` only asks for help (or is a usage error), so that no host is needed: vantrelctl
// answers it itself instead of contacting the running app or opening the display.
bool needsNoHost(const std::vector<std::string>& args);

} // namespace vantrel::cli
