#pragma once

#include "core/common/MainQueue.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vantrel::platform {

// The conversation with a piece of ours that runs inside a Wayland compositor (the KWin script,
// the GNOME Shell extension) and lists and places windows for us. Requests and replies are JSON
// objects of one form for every compositor: "list", "move", "frames" and "place".
class CompositorChannel {
public:
    using Json = nlohmann::json;
    using Clock = std::chrono::steady_clock;
    using ReplyHandler = std::function<void(std::optional<Json> reply)>;

    // How long a request may wait for its reply before the compositor's piece counts as lost.
    static constexpr std::chrono::milliseconds replyTimeout{1500};

    virtual ~CompositorChannel() = default;

    // Reaches the compositor's piece; false, with `problem()` saying why, when it cannot.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual const std::string& problem() const = 0;

    // Sends `request` (an object; its "id" is set here); `done` gets the reply, or nothing when
    // the piece did not answer — always later, from the channel's dispatch or the queue.
    virtual void request(Json request, ReplyHandler done) = 0;
    // The same, waiting for at most `timeout`.
    virtual std::optional<Json> call(Json message, std::chrono::milliseconds timeout = replyTimeout) = 0;
    // Waits until `until` at most for something to arrive, and handles it.
    virtual void waitAndDispatch(Clock::time_point until) = 0;

    virtual core::MainQueue& queue() = 0;

    // Called (from the queue) whenever the piece reports a change of the windows.
    virtual void setChanged(std::function<void()> changed) = 0;
};

} // namespace vantrel::platform
