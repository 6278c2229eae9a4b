#pragma once

#include "cli/CommandLine.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The wire form between vantrelctl and the running tray application, so that the application's
// store stays the only writer of the workspace file while it runs.
//
// A Unix stream socket at $XDG_RUNTIME_DIR/vantrel/control (the folder 0700, owned by the user).
// One request per connection: the client writes one line of JSON, {"args":[...]}, and shuts down
// its sending half; the server answers with one JSON object, {"exit":n,"out":"...","err":"..."},
// and closes. The server serves only peers of its own user (SO_PEERCRED); the client talks only
// to a server of its own user.
namespace vantrel::cli::ControlProtocol {

// Requests and replies larger than this are refused, so a stray peer cannot make either side
// buffer without bound.
inline constexpr std::size_t maxRequestBytes = 64 * 1024;
inline constexpr std::size_t maxReplyBytes = 64 * 1024 * 1024;

// $XDG_RUNTIME_DIR/vantrel; nothing when XDG_RUNTIME_DIR is unset, empty or not absolute (there is
// then no private place for the socket, and no application listens).
std::optional<std::filesystem::path> socketDirectory();
// socketDirectory() / "control".
std::optional<std::filesystem::path> socketPath();

// For the server, before it listens: creates socketDirectory() with mode 0700 when missing and
// makes sure it is a real folder owned by this user with no access for others (tightening the
// mode if needed). Nothing, and `error` says why, when it is not fit to hold the socket.
std::optional<std::filesystem::path> prepareSocketDirectory(std::string* error = nullptr);

// For either side of a connected Unix socket: true when the process at the other end runs as this
// process's user (SO_PEERCRED).
bool peerIsSameUser(int socketFd);

// One line: {"args":[...]} and a line break. Bytes that are not UTF-8 become U+FFFD.
std::string encodeRequest(const std::vector<std::string>& args);
// The arguments of a request; nothing when it is not an object with an "args" array of strings.
std::optional<std::vector<std::string>> decodeRequest(std::string_view text);

// {"err":"...","exit":n,"out":"..."} and a line break.
std::string encodeReply(const CommandResult& result);
// Nothing when the text is not such an object.
std::optional<CommandResult> decodeReply(std::string_view text);

// Hands `args` to the running application and returns its answer; nothing when no application
// listens (no socket, or nobody accepts), in which case the caller runs the command itself. A
// server that accepts and then fails to answer properly gives an ExitCode::failure result rather
// than nothing, because the command may already have run there.
std::optional<CommandResult> sendToRunningApp(const std::vector<std::string>& args);

} // namespace vantrel::cli::ControlProtocol
