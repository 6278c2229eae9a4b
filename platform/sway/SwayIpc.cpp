/*
 * Speaks sway's IPC over a non-blocking Unix socket: `open` connects, `request` frames one
 * message, sends it with `writeAll` and reads replies with `readMessage`/`readExactly` until the
 * reply comes, queueing any events that arrive first in `pendingEvents_`, where `nextEvent` takes
 * them before it reads the socket. Every wait goes through `poll` against one deadline, and any
 * broken, late or malformed exchange goes through `fail`, which records why and closes the socket,
 * dropping queued events. Two helpers build and check `run_command` text.
 */
#include "platform/sway/SwayIpc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::sway {
namespace {

using Clock = std::chrono::steady_clock;
// With the two 32-bit fields after it this makes a 14-byte header.
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t headerSize = sizeof(magic) + 8;
// A tree of thousands of windows stays far below this; anything larger is not sway talking.
constexpr std::uint32_t largestPayload = 64u << 20;

// Rounds up, so 0.4 ms left waits 1 ms rather than returning at once; a passed deadline gives 0,
// never a negative value, which `poll` would take as waiting forever.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

SwayIpc::SwayIpc(std::string socketPath)
    : socketPath_(std::move(socketPath))
{
    // An explicit path wins; with neither, `open` reports the missing variable.
    if (socketPath_.empty()) {
        if (const char* path = std::getenv("SWAYSOCK"))
            socketPath_ = path;
    }
}

SwayIpc::~SwayIpc()
{
    close();
}

void SwayIpc::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Cleared even when already closed, so `isOpen` and `fd` stay consistent after any `fail`.
    fd_ = -1;
    // Events from a dropped connection are discarded with it.
    pendingEvents_.clear();
}

void SwayIpc::fail(std::string why)
{
    problem_ = std::move(why);
    close();
}

bool SwayIpc::open()
{
    // A connection already open is reused as is; reconnecting happens only after `close` or
    // `fail`.
    if (fd_ >= 0)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.empty()) {
        problem_ = "SWAYSOCK is not set";
        return false;
    }
    // `>=` keeps room for the terminating NUL, which the zeroed `address` supplies.
    if (socketPath_.size() >= sizeof(address.sun_path)) {
        problem_ = "the sway socket's path is too long";
        return false;
    }
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    // Non-blocking, so that reads and writes return EAGAIN and wait in `poll` with a deadline
    // instead of blocking.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem_ = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    // A local stream socket connects at once or not at all.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        problem_ = "cannot connect to sway at " + socketPath_ + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // A successful connect forgets the last failure.
    problem_.clear();
    return true;
}

bool SwayIpc::writeAll(const std::string& data, Clock::time_point deadline)
{
    std::size_t written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error here instead of a SIGPIPE for the
        // whole process.
        const ssize_t n = ::send(fd_, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            // Zero (timeout) and negative (poll error) both end the exchange.
            if (::poll(&p, 1, remainingMs(deadline)) <= 0) {
                fail("sway did not take the request in time");
                return false;
            }
            continue;
        }
        fail(std::string("the connection to sway broke: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool SwayIpc::readExactly(char* data, std::size_t size, Clock::time_point deadline)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd_, data + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        // A zero read is end of stream, not a lack of data.
        if (n == 0) {
            fail("sway closed the connection");
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, remainingMs(deadline)) <= 0) {
                fail("sway did not answer in time");
                return false;
            }
            continue;
        }
        fail(std::string("the connection to sway broke: ") + std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<SwayIpc::Message> SwayIpc::readMessage(Clock::time_point deadline)
{
    char header[headerSize];
    if (!readExactly(header, headerSize, deadline))
        return std::nullopt;
    if (std::memcmp(header, magic, sizeof(magic)) != 0) {
        fail("sway's answer is not an i3 IPC message");
        return std::nullopt;
    }
    std::uint32_t length = 0;
    Message message;
    // Length then type, both copied in native byte order, matching how `request` writes them.
    std::memcpy(&length, header + sizeof(magic), 4);
    std::memcpy(&message.type, header + sizeof(magic) + 4, 4);
    // Checked before allocating, so a garbled length cannot make the buffer grow to gigabytes.
    if (length > largestPayload) {
        fail("sway's answer is implausibly large");
        return std::nullopt;
    }
    message.payload.resize(length);
    if (!readExactly(message.payload.data(), length, deadline))
        return std::nullopt;
    return message;
}

std::optional<SwayIpc::Json> SwayIpc::request(Type type, std::string_view payload, std::chrono::milliseconds timeout)
{
    if (!open())
        return std::nullopt;
    // One deadline covers the send and every read, including events read before the reply.
    const auto deadline = Clock::now() + timeout;
    std::string message(magic, sizeof(magic));
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto code = static_cast<std::uint32_t>(type);
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&code), 4);
    message.append(payload);
    if (!writeAll(message, deadline))
        return std::nullopt;
    while (true) {
        auto answer = readMessage(deadline);
        if (!answer)
            return std::nullopt;
        // The non-throwing form: bad JSON becomes a discarded value, tested below.
        Json parsed = Json::parse(answer->payload, nullptr, false);
        // Events with unparsable payloads are dropped; the others are kept without the event bit.
        if (answer->type & eventBit) {
            if (!parsed.is_discarded())
                pendingEvents_.push_back({answer->type & ~eventBit, std::move(parsed)});
            continue;
        }
        // A reply of another type means the stream is out of step, so the connection is closed
        // rather than reused.
        if (answer->type != code || parsed.is_discarded()) {
            fail("sway's answer does not match the request");
            return std::nullopt;
        }
        return parsed;
    }
}

std::optional<SwayIpc::Event> SwayIpc::nextEvent(std::chrono::milliseconds timeout)
{
    // Queued events go first and in arrival order.
    if (!pendingEvents_.empty()) {
        Event event = std::move(pendingEvents_.front());
        pendingEvents_.erase(pendingEvents_.begin());
        return event;
    }
    if (fd_ < 0)
        return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    // Once a message has begun, the rest follows at once.
    while (true) {
        // A fresh default deadline, since the caller's timeout only bounded the wait for the first
        // byte.
        auto message = readMessage(Clock::now() + defaultTimeout);
        if (!message)
            return std::nullopt;
        Json parsed = Json::parse(message->payload, nullptr, false);
        if ((message->type & eventBit) && !parsed.is_discarded())
            return Event{message->type & ~eventBit, std::move(parsed)};
        // A non-event reply or bad JSON is skipped; reading goes on only while more data is
        // already waiting, so the call never blocks past the first poll.
        pollfd again{fd_, POLLIN, 0};
        if (::poll(&again, 1, 0) <= 0)
            return std::nullopt;
    }
}

bool commandSucceeded(const SwayIpc::Json& reply, std::string* error)
{
    // An empty array counts as failure, since it confirms no command.
    if (!reply.is_array() || reply.empty())
        return false;
    for (const SwayIpc::Json& entry : reply) {
        if (!entry.is_object() || !entry.value("success", false)) {
            if (error)
                *error = entry.is_object() && entry.contains("error") && entry["error"].is_string()
                    ? entry["error"].get<std::string>()
                    : std::string("refused");
            return false;
        }
    }
    return true;
}

// Example: the text a"b becomes "a\"b" with the surrounding quotes.
std::string commandArgument(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace vantrel::sway
