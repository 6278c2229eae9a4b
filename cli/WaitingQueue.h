#pragma once

#include "core/common/MainQueue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vantrel::cli {

// The main queue of a command-line process that may wait: work runs when `runUntil` is called,
// which sleeps until the next item is due. Only for vantrelctl on its own; the tray application
// never waits (its queue is its event loop).
class WaitingQueue : public core::MainQueue {
public:
    void post(Work work) override;
    Cancel postAfter(double seconds, Work work) override;

    // Runs due work, waiting for it, until `done` holds or nothing is left to run.
    void runUntil(const std::function<bool()>& done);

private:
    using Clock = std::chrono::steady_clock;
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
