#pragma once

#include "core/common/MainQueue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vantrel::cli {

// The main queue of a command-line process that may wait: work runs when `runUntil` is called,
// which waits until the next item is due. Only for vantrelctl on its own; the tray application
// never waits (its queue is its event loop).
class WaitingQueue : public core::MainQueue {
public:
    using Clock = std::chrono::steady_clock;
    // Waits until the time given or until something else happened first (an event of the window
    // system, handed to its listeners, which may post work).
    using Idle = std::function<void(Clock::time_point)>;

    void post(Work work) override;
    Cancel postAfter(double seconds, Work work) override;

    // Runs due work, waiting for it (with `idle` when given, else sleeping), until `done` holds
    // or nothing is left to run.
    void runUntil(const std::function<bool()>& done, const Idle& idle = nullptr);

private:
    struct Item {
        Clock::time_point due;
        std::uint64_t sequence = 0;
        Work work;
        std::shared_ptr<bool> cancelled;
    };

    std::uint64_t nextSequence_ = 0;
    std::vector<Item> items_;
};

} // namespace vantrel::cli
