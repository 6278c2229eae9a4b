#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sway {

// One connection to sway's IPC socket ($SWAYSOCK), speaking the i3 IPC framing: the magic
// "i3-ipc", the payload's length and the message type (both 32-bit, native byte order), then the
// payload. Every exchange is bounded by a timeout, so a stuck compositor never holds the caller
// for long; a connection that timed out or broke is closed and tells why (`problem`).
class SwayIpc {
public:
    using Json = nlohmann::json;

    enum class Type : std::uint32_t {
        runCommand = 0,
        getWorkspaces = 1,
        subscribe = 2,
        getOutputs = 3,
        getTree = 4,
        getVersion = 7,
        getBindingModes = 8,
        getConfig = 9,
        getBindingState = 12,
    };
    // Event messages carry this bit in their type.
    static constexpr std::uint32_t eventBit = 0x80000000u;

    static constexpr std::chrono::milliseconds defaultTimeout{2000};

    // `socketPath` empty: $SWAYSOCK.
    explicit SwayIpc(std::string socketPath = {});
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Connects (again) when not connected; true when connected.
    bool open();
    bool isOpen() const { return fd_ >= 0; }
    void close();
    int fd() const { return fd_; }
    // Why the latest open or exchange failed; empty when nothing failed.
    const std::string& problem() const { return problem_; }

    // Sends one message and returns the parsed reply; nothing when the socket is gone, the reply
    // did not come in time or is not JSON. Events that arrive before the reply are kept for
    // `nextEvent`. Connects first when needed.
    std::optional<Json> request(Type type, std::string_view payload = {},
                                std::chrono::milliseconds timeout = defaultTimeout);

    // `run_command`: the reply's array of {success, error}; nothing as above.
    std::optional<Json> command(std::string_view commands) { return request(Type::runCommand, commands); }

    struct Event {
        std::uint32_t type = 0; // without the event bit
        Json payload;
    };
    // The next event: one already read, else one read within `timeout` (zero: only when the
    // socket has one ready).
    std::optional<Event> nextEvent(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

private:
    struct Message {
        std::uint32_t type = 0;
        std::string payload;
    };
    std::optional<Message> readMessage(std::chrono::steady_clock::time_point deadline);
    bool readExactly(char* data, std::size_t size, std::chrono::steady_clock::time_point deadline);
    bool writeAll(const std::string& data, std::chrono::steady_clock::time_point deadline);
    void fail(std::string why);

    std::string socketPath_;
    int fd_ = -1;
    std::string problem_;
    std::vector<Event> pendingEvents_;
};

// True when every entry of a `run_command` reply says success; `error`, when given, receives the
// first failure's text.
bool commandSucceeded(const SwayIpc::Json& reply, std::string* error = nullptr);

// A string as a quoted sway command argument (criteria values, output and workspace names).
std::string commandArgument(std::string_view text);

} // namespace vantrel::sway
