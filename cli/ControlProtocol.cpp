#include "cli/ControlProtocol.h"

#include <nlohmann/json.hpp>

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

CommandResult failure(std::string sentence)
{
    return {ExitCode::failure, "", "vantrelctl: " + std::move(sentence) + "\n"};
}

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

std::optional<std::filesystem::path> socketDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::nullopt;
    std::filesystem::path dir(runtime);
    if (!dir.is_absolute())
        return std::nullopt;
    return dir / "vantrel";
}

std::optional<std::filesystem::path> socketPath()
{
    auto dir = socketDirectory();
    if (!dir)
        return std::nullopt;
    return *dir / "control";
}

std::optional<std::filesystem::path> prepareSocketDirectory(std::string* error)
{
    auto fail = [error](std::string why) -> std::optional<std::filesystem::path> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    const auto dir = socketDirectory();
    if (!dir)
        return fail("XDG_RUNTIME_DIR is not set to an absolute path");
    if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST)
        return fail(dir->string() + ": " + std::strerror(errno));

    struct stat info {};
    if (::lstat(dir->c_str(), &info) != 0)
        return fail(dir->string() + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return fail(dir->string() + " is not a folder");
    if (info.st_uid != ::getuid())
        return fail(dir->string() + " belongs to another user");
    if ((info.st_mode & 0077) != 0 && ::chmod(dir->c_str(), 0700) != 0)
        return fail(dir->string() + ": " + std::strerror(errno));
    return dir;
}

bool peerIsSameUser(int socketFd)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

std::string encodeRequest(const std::vector<std::string>& args)
{
    const Json request = {{"args", args}};
    return request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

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
    const auto code = exit->get<std::int64_t>();
    if (code < 0 || code > 255)
        return std::nullopt;
    return CommandResult{static_cast<int>(code), out->get<std::string>(), err->get<std::string>()};
}

std::optional<CommandResult> sendToRunningApp(const std::vector<std::string>& args)
{
    const auto path = socketPath();
    if (!path)
        return std::nullopt;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string pathText = path->string();
    if (pathText.size() >= sizeof address.sun_path)
        return std::nullopt; // too long for a socket address: the app cannot listen there either
    std::memcpy(address.sun_path, pathText.c_str(), pathText.size() + 1);

    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return std::nullopt;
    int connected;
    do {
        connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0)
        return std::nullopt; // no socket, or a stale one nobody accepts on: no application runs

    // Our names and layouts go only to our own application.
    if (!peerIsSameUser(fd.get()))
        return failure("the control socket " + pathText
                       + " is served by another user's process; nothing was sent.");

    const std::string request = encodeRequest(args);
    if (request.size() > maxRequestBytes)
        return failure("the arguments are too long to hand to the running Vantrel application.");
    if (!sendAll(fd.get(), request) || ::shutdown(fd.get(), SHUT_WR) != 0)
        return failure("the running Vantrel application closed the connection.");

    std::string reply;
    char buffer[64 * 1024];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return failure("the running Vantrel application did not answer in time.");
        pollfd waiting{fd.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failure(std::string("waiting for the application failed: ") + std::strerror(errno));
        if (ready == 0)
            continue;
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return failure("the running Vantrel application closed the connection.");
        }
        if (got == 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
        if (reply.size() > maxReplyBytes)
            return failure("the running Vantrel application sent an answer that is too long.");
    }

    if (auto result = decodeReply(reply))
        return result;
    return failure("the running Vantrel application sent no valid answer.");
}

} // namespace vantrel::cli::ControlProtocol
