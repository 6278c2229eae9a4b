#pragma once

#include "core/common/MainQueue.h"
#include "platform/common/CompositorChannel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::platform {

// Places a window of this process (the tray panel) on a Wayland session, where a client cannot
// place its own windows: the compositor moves the window of this pid and title to the point,
// through our piece inside it (KWin script, GNOME Shell extension) or its IPC (sway). A window
// just shown reaches the compositor a moment later, so a window not found yet is asked for again,
// for a short while; a newer place replaces the one still trying.
class OwnWindowPlacer {
public:
    static constexpr double retrySeconds = 0.03;
    static constexpr int attempts = 150; // 4.5 s: a loaded machine draws a new window late

    struct Place {
        std::int64_t pid = 0;
        std::string title;
        int x = 0;
        int y = 0;
    };
    // One try: asks the compositor to move the window, then calls `done` with whether it did.
    using Attempt = std::function<void(const Place& place, std::function<void(bool placed)> done)>;

    OwnWindowPlacer(Attempt attempt, core::MainQueue& queue);
    // Through our piece inside the compositor: its "place" request.
    explicit OwnWindowPlacer(CompositorChannel& channel);

    void place(std::int64_t pid, const std::string& title, int x, int y);

private:
    void attempt(std::uint64_t generation, int left);

    Attempt attempt_;
    core::MainQueue& queue_;
    Place place_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vantrel::platform
