/*
 * Carries one vantrelctl command to the application running in the same session over a Unix stream
 * socket, and back. The socket's name comes from a session key built from the Wayland or X
 * display, and its folder from a list of candidates in this user's runtime folder or under /tmp.
 * The client connects, checks that the peer runs as the same user, and sends one JSON line
 * `{"args": [...]}`. It then closes its writing side and reads a JSON reply with `exit`, `out` and
 * `err` until the application closes the connection or the time runs out. Every problem after a
 * connection is made becomes an exit status of 1 with a translated sentence; no reachable
 * application gives an empty optional instead.
 */
#include "cli/ControlProtocol.h"
#include "cli/Sentence.h"

#include "platform/common/Session.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantrel::cli::ControlProtocol {
namespace {

using Json = nlohmann::json;

// How long the client waits for the application's answer. Commands run on the application's main
// thread and answer at once when done; applying a hundred windows takes well under a second, so
// this only ends the wait for an application that hangs.
constexpr int replyTimeoutMs = 60'000;

// Owns one descriptor and closes it on destruction, so every early return in sendToRunningApp
// closes the connection; copying is deleted so the descriptor is closed only once, and a negative
// value is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Builds the result for a problem in talking to the app: exit status 1, empty `out`, and the
// sentence prefixed with "vantrelctl: " and ending in a line break as CommandResult expects.
CommandResult failure(std::string sentence)
{
    return {ExitCode::failure, "", "vantrelctl: " + std::move(sentence) + "\n"};
}

// Loops because send may take only part of the data. MSG_NOSIGNAL makes a peer that has closed
// give an error instead of a SIGPIPE that would end the process. EINTR is retried; any other error
// gives false.
bool sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace

// Candidate folders, best first; `add` drops duplicates, so with XDG_RUNTIME_DIR=/run/user/1000
// for uid 1000 that folder appears once. XDG_RUNTIME_DIR counts only when non-empty and absolute.
// The /tmp folder is always listed last, whether or not it exists yet.
std::vector<std::filesystem::path> socketDirectories()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    auto add = [&](fs::path folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && fs::path(runtime).is_absolute())
        add(fs::path(runtime) / "vantrel");
    // The runtime folder the login manager makes is the session's usual XDG_RUNTIME_DIR; a
    // process started without the variable finds it here.
    const std::string uid = std::to_string(::getuid());
    // /run/user/<uid> is listed only when it is a real folder owned by this user.
    if (const fs::path userRuntime = fs::path("/run/user") / uid; isOwnFolder(userRuntime))
        add(userRuntime / "vantrel");
    add(fs::path("/tmp") / ("vantrel-" + uid));
    return folders;
}

// Example: "myhost:10.0" gives host "myhost" and number "10" (the screen part is cut off), so the
// key is "myhost_10"; ":0" gives "0". A number that is empty, longer than nine characters or not
// all digits gives no key. Characters other than letters, digits, '.' and '-' become '_', so the
// key never holds a slash.
std::optional<std::string> displayKey(std::string_view display)
{
    const auto colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.')); // the screen does not make another display
    if (number.empty() || number.size() > 9
        || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // "unix:1" names the same local display as ":1", so both get the key "1".
    if (host == "unix")
        host = {};
    std::string key;
    for (const char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        key.push_back(plain ? c : '_');
    }
    if (!key.empty())
        key.push_back('_');
    key.append(number);
    return key;
}

// Example: "/run/user/1000/wayland-0" and "wayland-0" both give "wl-wayland-0". An empty name or
// one over 64 characters gives no key.
std::optional<std::string> waylandKey(std::string_view waylandDisplay)
{
    // An absolute socket path names the same session as its last part.
    if (const auto slash = waylandDisplay.rfind('/'); slash != std::string_view::npos)
        waylandDisplay = waylandDisplay.substr(slash + 1);
    if (waylandDisplay.empty() || waylandDisplay.size() > 64)
        return std::nullopt;
    std::string key = "wl-";
    for (const char c : waylandDisplay) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        key.push_back(plain ? c : '_');
    }
    return key;
}

// When both variables are set the Wayland name wins, so the X display is not used for the key.
std::optional<std::string> sessionKey(const platform::SessionEnvironment& environment)
{
    if (!environment.waylandDisplay.empty())
        return waylandKey(environment.waylandDisplay);
    return environment.display.empty() ? std::nullopt : displayKey(environment.display);
}

// The socket and the instance lock share the session key, so each display session has its own of
// each; without a display neither has a name.
std::optional<std::string> socketName()
{
    const auto key = sessionKey(platform::SessionEnvironment::current());
    if (!key)
        return std::nullopt;
    return "control-" + *key;
}

std::optional<std::string> instanceLockName()
{
    const auto key = sessionKey(platform::SessionEnvironment::current());
    if (!key)
        return std::nullopt;
    return "instance-" + *key + ".lock";
}

// lstat does not follow links, so a symbolic link to a folder does not count.
bool isOwnFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

namespace {

// Creates `dir` when missing and makes sure it is fit to hold the socket.
bool prepareOne(const std::filesystem::path& dir, std::string& why)
{
    // EEXIST is accepted here; the existing entry is then checked like a new one.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        why = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = dir.string() + " is not a folder";
        return false;
    }
    if (info.st_uid != ::getuid()) {
        why = dir.string() + " belongs to another user";
        return false;
    }
    // Group and other permission bits are removed so only the owner can reach the socket; a folder
    // already at 0700 is left as it is.
    if ((info.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        why = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

// `error` receives the reason, which is empty when the folder is fit.
bool prepareSocketDirectory(const std::filesystem::path& folder, std::string* error)
{
    std::string why;
    const bool fit = prepareOne(folder, why);
    if (error)
        *error = why;
    return fit;
}

// The first candidate that can be prepared is used; `error` receives the reason the first unfit
// folder failed.
std::optional<std::filesystem::path> prepareSocketDirectory(std::string* error)
{
    std::string first;
    for (const auto& dir : socketDirectories()) {
        std::string why;
        if (prepareOne(dir, why))
            return dir;
        if (first.empty())
            first = std::move(why);
    }
    if (error)
        *error = first;
    return std::nullopt;
}

// SO_PEERCRED reports the process on the other end of the connection; a failing call or a short
// answer counts as another user.
bool peerIsSameUser(int socketFd)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

// One line ending in '\n'; the `replace` handler turns invalid UTF-8 in an argument into
// replacement characters instead of throwing.
std::string encodeRequest(const std::vector<std::string>& args)
{
    const Json request = {{"args", args}};
    return request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Parsing without exceptions yields a value that is not an object on bad input, so anything but an
// object whose `args` is an array of strings gives no request.
std::optional<std::vector<std::string>> decodeRequest(std::string_view text)
{
    const Json request = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object())
        return std::nullopt;
    const auto args = request.find("args");
    if (args == request.end() || !args->is_array())
        return std::nullopt;
    std::vector<std::string> result;
    result.reserve(args->size());
    for (const Json& arg : *args) {
        if (!arg.is_string())
            return std::nullopt;
        result.push_back(arg.get<std::string>());
    }
    return result;
}

std::string encodeReply(const CommandResult& result)
{
    const Json reply = {{"exit", result.exitCode}, {"out", result.out}, {"err", result.err}};
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<CommandResult> decodeReply(std::string_view text)
{
    const Json reply = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!reply.is_object())
        return std::nullopt;
    const auto exit = reply.find("exit");
    const auto out = reply.find("out");
    const auto err = reply.find("err");
    if (exit == reply.end() || !exit->is_number_integer() || out == reply.end() || !out->is_string()
        || err == reply.end() || !err->is_string())
        return std::nullopt;
    // An exit status outside 0 to 255 cannot be a process exit status, so such a reply is
    // rejected.
    const auto code = exit->get<std::int64_t>();
    if (code < 0 || code > 255)
        return std::nullopt;
    return CommandResult{static_cast<int>(code), out->get<std::string>(), err->get<std::string>()};
}

namespace {

// A connected socket to the application listening at `path`; -1 when nobody accepts there.
int connectTo(const std::filesystem::path& path)
{
    // The path and its terminating null must fit in sun_path.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string pathText = path.string();
    if (pathText.size() >= sizeof address.sun_path)
        return -1; // too long for a socket address: the app cannot listen there either
    std::memcpy(address.sun_path, pathText.c_str(), pathText.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // connect is retried when a signal interrupts it.
    int connected;
    do {
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        ::close(fd);
        return -1; // no socket, or a stale one nobody accepts on
    }
    return fd;
}

} // namespace

// Returns no value only when no application was reached; once connected, every outcome, failures
// included, is a CommandResult.
std::optional<CommandResult> sendToRunningApp(const std::vector<std::string>& args, core::OutcomeText::Translate translate)
{
    namespace fs = std::filesystem;
    const auto name = socketName();
    std::string pathText;
    int connectedFd = -1;
    for (const auto& dir : socketDirectories()) {
        // A folder someone else made cannot be trusted to hold our application's socket.
        if (!isOwnFolder(dir))
            continue;
        // With a session key only that exact socket name is tried, and the first folder whose
        // socket accepts is used.
        if (name) {
            connectedFd = connectTo(dir / *name);
            if (connectedFd >= 0) {
                pathText = (dir / *name).string();
                break;
            }
            continue;
        }
        // No display (cron, ssh, a service): the one application that runs, if there is just one.
        std::vector<std::pair<int, fs::path>> live;
        std::error_code error;
        // An error ends the listing quietly, so an unreadable folder counts as holding no live
        // sockets.
        for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
            if (!it->path().filename().string().starts_with("control-"))
                continue;
            if (const int fd = connectTo(it->path()); fd >= 0)
                live.emplace_back(fd, it->path());
        }
        // With more than one application reachable, all connections are closed and the failure
        // names their sockets rather than choosing one.
        if (live.size() > 1) {
            std::string sockets;
            for (const auto& [fd, path] : live) {
                ::close(fd);
                sockets += " " + path.filename().string();
            }
            return failure(sentence(translate,
                                    QT_TRANSLATE_NOOP("vantrel", "DISPLAY が設定されておらず、Vantrel が複数のディスプレイで動いています（%1）。コマンドを実行させたいアプリのディスプレイを DISPLAY に設定してください。"),
                                    sockets.substr(1)));
        }
        // Exactly one live socket is used; none moves on to the next folder.
        if (live.size() == 1) {
            connectedFd = live.front().first;
            pathText = live.front().second.string();
            break;
        }
    }
    if (connectedFd < 0)
        return std::nullopt; // no application runs on this display
    FileDescriptor fd(connectedFd);

    // Our names and layouts go only to our own application.
    if (!peerIsSameUser(fd.get()))
        return failure(sentence(translate,
                                QT_TRANSLATE_NOOP("vantrel", "制御ソケット %1 はほかのユーザーのプロセスのものです。何も送っていません。"),
                                pathText));

    const std::string request = encodeRequest(args);
    if (request.size() > maxRequestBytes)
        return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "引数が長すぎて、実行中の Vantrel アプリに渡せません。")));
    // Shutting the writing side lets the app read the end of the request; the reply is then read
    // to its end.
    if (!sendAll(fd.get(), request) || ::shutdown(fd.get(), SHUT_WR) != 0)
        return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "実行中の Vantrel アプリが接続を閉じました。")));

    std::string reply;
    char buffer[64 * 1024];
    // The deadline covers the whole reply, not each read; poll waits only for the time left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "実行中の Vantrel アプリが時間内に答えませんでした。")));
        pollfd waiting{fd.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "アプリの答えを待てませんでした: %1"),
                                    std::strerror(errno)));
        // A poll timeout loops back so the deadline check above reports it.
        if (ready == 0)
            continue;
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "実行中の Vantrel アプリが接続を閉じました。")));
        }
        // The app closes the connection after writing, which ends the reply.
        if (got == 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
        // Checked after each read, so the reply can pass the limit by less than one buffer before
        // it is rejected.
        if (reply.size() > maxReplyBytes)
            return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "実行中の Vantrel アプリの答えが長すぎます。")));
    }

    // A partial or malformed reply fails to decode and becomes a failure.
    if (auto result = decodeReply(reply))
        return result;
    return failure(sentence(translate, QT_TRANSLATE_NOOP("vantrel", "実行中の Vantrel アプリから正しい答えが返りませんでした。")));
}

} // namespace vantrel::cli::ControlProtocol
