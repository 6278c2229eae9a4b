/*
 * Tracks a batch of window moves until the frames read back stop changing. The constructor fixes a
 * deadline from the window count and wraps each window in a State; the owner then calls observe
 * with each frame it reads and polls finished and pending with the same clock. settled judges each
 * window by how long its frame has rested, and report counts moved and unplaced windows.
 * lastChange_ is shared by observe and finished, so a batch past its deadline can go on while
 * frames still change.
 */
#include "platform/common/FrameSettling.h"

#include <algorithm>
#include <cmath>

namespace vantrel::platform {

FrameSettling::FrameSettling(std::vector<Window> windows, Clock::time_point start, bool released)
    : start_(start)
    , lastChange_(start)
{
    // Example: 10 windows give 500 + 20·10 = 700 ms, or 1400 ms when they were released first.
    auto allowed = baseWait + perMoveWait * static_cast<int>(windows.size());
    if (released)
        allowed *= 2;
    deadline_ = start + allowed;
    for (Window& window : windows)
        states_.push_back({std::move(window), std::nullopt, start, false});
}

bool FrameSettling::atTarget(const core::Rect& frame, const core::Rect& target)
{
    // Position must match to under one unit; size may differ by up to sizeTolerance, so asking for
    // a width of 1000 and reading 970 still matches.
    return std::abs(frame.x - target.x) < 1 && std::abs(frame.y - target.y) < 1
        && std::abs(frame.width - target.width) <= sizeTolerance && std::abs(frame.height - target.height) <= sizeTolerance;
}

bool FrameSettling::atTarget(const core::Rect& frame, const Window& window)
{
    // Copying the target's position and extent along a filled axis makes that axis always match,
    // so only the other axis is really tested.
    core::Rect compared = frame;
    if (window.fillsHorizontally) {
        compared.x = window.target.x;
        compared.width = window.target.width;
    }
    if (window.fillsVertically) {
        compared.y = window.target.y;
        compared.height = window.target.height;
    }
    return atTarget(compared, window.target);
}

void FrameSettling::observe(const std::string& id, const std::optional<core::Rect>& frame, Clock::time_point now)
{
    for (State& state : states_) {
        // Ids not in the batch are ignored, and only the first state with the id is updated.
        if (state.window.id != id)
            continue;
        // A missing frame marks the window gone for good; settled and report check gone before any
        // frame read later.
        if (!frame) {
            state.gone = true;
            return;
        }
        // Only a real change restarts this window's rest clock and the batch's last-change time;
        // reading the same frame again lets the rest run on.
        if (!state.frame || !(*state.frame == *frame)) {
            state.frame = frame;
            state.changedAt = now;
            lastChange_ = now;
        }
        return;
    }
}

bool FrameSettling::settled(const State& state, Clock::time_point now) const
{
    if (state.gone || state.window.untilShown)
        return true;
    if (!state.frame)
        return false;
    // An exact target frame rests restTime (150 ms) and any other frame 300 ms; a filling window
    // also counts as exact when its other axis is within tolerance.
    const bool exact = *state.frame == state.window.target
        || ((state.window.fillsHorizontally || state.window.fillsVertically) && atTarget(*state.frame, state.window));
    return now - state.changedAt >= (exact ? restTime : 2 * restTime);
}

bool FrameSettling::finished(Clock::time_point now) const
{
    if (std::all_of(states_.begin(), states_.end(), [&](const State& s) { return settled(s, now); }))
        return true;
    // Before the deadline, only every window being settled ends the batch.
    if (now < deadline_)
        return false;
    // Past its time the batch waits on only while the compositor visibly works on it.
    return now - lastChange_ >= progressWait || now >= deadline_ + lateWait;
}

std::vector<std::string> FrameSettling::pending(Clock::time_point now) const
{
    std::vector<std::string> ids;
    for (const State& state : states_) {
        if (!settled(state, now))
            ids.push_back(state.window.id);
    }
    return ids;
}

core::MoveReport FrameSettling::report() const
{
    core::MoveReport report;
    for (const State& s : states_) {
        // A window sent to a hidden desktop counts as moved and never as not placed, unless it is
        // gone.
        if (s.window.untilShown && !s.gone) {
            ++report.moved;
            continue;
        }
        if (!s.gone && s.frame && !(*s.frame == s.window.before))
            ++report.moved;
        // Placement uses the tolerant test, so a frame within sizeTolerance of its target counts
        // as placed.
        if (s.gone || !s.frame || !atTarget(*s.frame, s.window))
            ++report.notPlaced;
    }
    return report;
}

} // namespace vantrel::platform
