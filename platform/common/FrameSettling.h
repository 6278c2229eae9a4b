#pragma once

#include "core/common/Rect.h"
#include "core/windows/WindowBackend.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

// When a batch of moves through a compositor is done, from the frames read back after it: a
// window is settled once its frame has rested (clients correct the size the compositor gave them
// some milliseconds later: Xwayland clients 15–31 ms, Wayland clients when they commit), and the
// batch ends when every window is settled or its time is up. Pure bookkeeping: the owner reads
// the frames and says when.
class FrameSettling {
public:
    using Clock = std::chrono::steady_clock;

    // How long a frame must stay the same to count as settled; twice that when it is not the
    // target (a client with size steps, or one that refused part of the move).
    static constexpr std::chrono::milliseconds restTime{150};
    // The batch's time: the base and as much again per window, twice that when windows had to be
    // released first; while windows still change, up to `lateWait` more.
    static constexpr std::chrono::milliseconds baseWait{500};
    static constexpr std::chrono::milliseconds perMoveWait{20};
    static constexpr std::chrono::milliseconds progressWait{500};
    static constexpr std::chrono::milliseconds lateWait{2000};
    // A window stands at its target when its position is the asked one and its size is within
    // this of the asked size (terminals round it to their character cells).
    static constexpr double sizeTolerance = 32;

    struct Window {
        std::string id;
        core::Rect before; // the frame before the move
        core::Rect target;
        // Along an axis the window fills (maximised, fullscreen), the compositor decides its
        // extent: only the other axis is compared with the target.
        bool fillsHorizontally = false;
        bool fillsVertically = false;
        // Sent to a desktop or activity not shown: a Wayland client draws, and so takes its new
        // frame and state, only once it is shown. Counted as moved, not waited for.
        bool untilShown = false;
    };

    FrameSettling(std::vector<Window> windows, Clock::time_point start, bool released);

    // The frame of a window read at `now`; nothing when the window is gone.
    void observe(const std::string& id, const std::optional<core::Rect>& frame, Clock::time_point now);

    bool finished(Clock::time_point now) const;
    // The windows still to be read.
    std::vector<std::string> pending(Clock::time_point now) const;
    // Moved: windows whose frame really changed, at their target or not; not placed: windows
    // that do not stand at their target (held, refused, gone, or never read back in time).
    core::MoveReport report() const;

    static bool atTarget(const core::Rect& frame, const core::Rect& target);
    static bool atTarget(const core::Rect& frame, const Window& window);

private:
    struct State {
        Window window;
        std::optional<core::Rect> frame;
        Clock::time_point changedAt;
        bool gone = false;
    };
    bool settled(const State& state, Clock::time_point now) const;

    std::vector<State> states_;
    Clock::time_point start_;
    Clock::time_point deadline_;
    Clock::time_point lastChange_;
};

} // namespace vantrel::platform
