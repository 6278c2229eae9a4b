#pragma once

#include <functional>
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
inline constexpr int failure = 1;        // the workspace file is unreadable, a change or the output could not be
                                         // written, or the running app did not answer
inline constexpr int usage = 2;          // unknown command or option, missing argument, unparsable input
inline constexpr int nameExists = 3;     // save: the name exists ignoring case and --overwrite was not given
inline constexpr int notFound = 4;       // no such workspace, or an invalid (empty) name
inline constexpr int conflict = 5;       // shortcut in use, name taken
inline constexpr int noWindowSystem = 6; // no X display or no EWMH window manager, or the display was lost
inline constexpr int unsupportedDesktop = 7; // a Wayland desktop this version does not support yet
inline constexpr int notPlaced = 8;      // apply: some windows could not be placed at their saved frames;
                                         // undo: some windows could not go back
inline constexpr int nothingToUndo = 9;  // undo: no apply to undo (none since the start, or undone already)
} // namespace ExitCode

// Runs one vantrelctl command, `args` without the program name (for example {"save", "Desk"}), and
// hands its result to `done`, exactly once. Every command answers before returning, except an
// apply on a host that does not wait for the window system (the tray application): its result
// comes from the host's event loop once the window manager has carried out the moves and, with
// --launch, once the started applications' windows are placed or their time is up.
// Never throws; every problem becomes an exit status and a sentence in `err`.
using CommandDone = std::function<void(const CommandResult&)>;
void runCommand(const std::vector<std::string>& args, CommandHost& host, CommandDone done);

// The same for a host that finishes every command before returning (vantrelctl on its own).
CommandResult runCommand(const std::vector<std::string>& args, CommandHost& host);

// True when `args` only asks for help (or is a usage error), so that no host is needed: vantrelctl
// answers it itself instead of contacting the running app or opening the display.
bool needsNoHost(const std::vector<std::string>& args);

} // namespace vantrel::cli
