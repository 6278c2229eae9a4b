#pragma once

#include "platform/common/CompositorChannel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::platform {

// Places a window of this process (the tray panel) on a Wayland session, where a client cannot
// place its own windows: our piece inside the compositor (KWin script, GNOME Shell extension)
// moves the window of this pid and title to the point. A window just shown reaches the
// compositor a moment later, so a window not found yet is asked for again, for a short while; a
// newer place replaces the one still trying.
class OwnWindowPlacer {
public:
    static constexpr double retrySeconds = 0.03;
    static constexpr int attempts = 60;

    explicit OwnWindowPlacer(CompositorChannel& channel);

    void place(std::int64_t pid, const std::string& title, int x, int y);

private:
    void attempt(std::uint64_t generation, int left);

    CompositorChannel& channel_;
    CompositorChannel::Json request_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vantrel::platform
