#pragma once

#include "cli/CommandLine.h"
#include "core/engine/OutcomeText.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {
struct SessionEnvironment;
}

// The wire form between vantrelctl and the running tray application, so that a command reaches
// the application of its display and the application's panel follows at once.
//
// A Unix stream socket `control-<session>` (the Wayland display, else the X display) in a folder private to the user (0700, owned by the
// user): $XDG_RUNTIME_DIR/vantrel; without XDG_RUNTIME_DIR (cron, sudo, ssh, services) the same
// fallbacks on both sides, /run/user/<uid>/vantrel and then /tmp/vantrel-<uid>. The application
// listens in the first folder that is fit; a client looks in each in turn. One instance per
// session holds `instance-<session>.lock` in that folder; only the holder replaces a socket left
// behind. One request per connection: the client writes one line of JSON, {"args":[...]}, and
// shuts down its sending half; the server answers with one JSON object,
// {"exit":n,"out":"...","err":"..."}, and closes. The server serves only peers of its own user
// (SO_PEERCRED); the client talks only to a server of its own user.
namespace vantrel::cli::ControlProtocol {

// Requests and replies larger than this are refused, so a stray peer cannot make either side
// buffer without bound.
inline constexpr std::size_t maxRequestBytes = 64 * 1024;
inline constexpr std::size_t maxReplyBytes = 64 * 1024 * 1024;

// The folders the socket may be in, in the order both sides look: $XDG_RUNTIME_DIR/vantrel (when
// it is set to an absolute path), /run/user/<uid>/vantrel (when that runtime folder exists and
// belongs to the user), /tmp/vantrel-<uid>.
std::vector<std::filesystem::path> socketDirectories();

// The part of a display name that tells displays apart: ":0", ":0.1" and "unix:0" give "0";
// "localhost:10.0" gives "localhost_10". Nothing when `display` is not a display name.
std::optional<std::string> displayKey(std::string_view display);

// The key of a Wayland session: "wl-" and the socket's name ("wayland-0" gives "wl-wayland-0",
// an absolute path its last part); nothing for an empty or overlong name.
std::optional<std::string> waylandKey(std::string_view waylandDisplay);

// The key of the session `environment` describes: from WAYLAND_DISPLAY where there is one (the
// Wayland session, which an Xwayland DISPLAY may not tell apart), else from DISPLAY.
std::optional<std::string> sessionKey(const platform::SessionEnvironment& environment);

// "control-<key>" for this process's session; nothing without one (no application serves such a
// client).
std::optional<std::string> socketName();
// "instance-<key>.lock" for this process's session.
std::optional<std::string> instanceLockName();

// For the server, before it listens: the first of socketDirectories() that is fit to hold the
// socket, created with mode 0700 when missing; it must be a real folder owned by this user with
// no access for others (the mode is tightened if needed). Nothing, and `error` says why the first
// candidate was refused, when none is fit.
std::optional<std::filesystem::path> prepareSocketDirectory(std::string* error = nullptr);
// The same for one folder of socketDirectories(): true when it is fit (created if missing).
bool prepareSocketDirectory(const std::filesystem::path& folder, std::string* error = nullptr);

// For the client: true when `folder` is a real folder (not a link) owned by this user.
bool isOwnFolder(const std::filesystem::path& folder);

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

// Hands `args` to the running application of this display ($DISPLAY; without one, to the one
// application of this user if just one runs) and returns its answer; nothing when
// no application listens (no socket, or nobody accepts), in which case the caller runs the
// command itself. A server that accepts and then fails to answer properly gives an
// ExitCode::failure result rather than nothing, because the command may already have run there;
// its sentence in the user's language through `translate` (Japanese when null).
std::optional<CommandResult> sendToRunningApp(const std::vector<std::string>& args,
                                              core::OutcomeText::Translate translate = nullptr);

} // namespace vantrel::cli::ControlProtocol
