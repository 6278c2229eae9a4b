#pragma once

#include "core/common/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel::fakes {

// A main queue driven by hand, with a fake clock that starts at 0 and moves only on `advance`.
// Nothing runs until the test says so, which makes debounce and delays deterministic.
class ManualMainQueue : public core::MainQueue {
public:
    void post(Work work) override;
    Cancel postAfter(double seconds, Work work) override;

    // The fake clock, in seconds.
    double now() const { return clock_; }

    // Runs everything due now, in due-time order (posting order among equal times), including
    // work posted while running that is itself due now (so work that always posts itself again
    // never lets it return). Returns how many items ran.
    std::size_t runPending();

    // Moves the clock forward by `seconds`, running due work in time order with the clock set to
    // each item's due time; ends with the clock at now() + seconds and nothing due left over.
    std::size_t advance(double seconds);

    // Items waiting to run (due or not), not counting cancelled ones.
    std::size_t pendingCount() const;

private:
    struct Item {
        double due = 0;
        std::uint64_t sequence = 0;
        Work work;
        std::shared_ptr<bool> cancelled;
    };

    void enqueue(double due, Work work, std::shared_ptr<bool> cancelled);
    // Removes and runs the earliest item due at or before `limit`; false when there is none.
    bool runNextDueBy(double limit);

    double clock_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::vector<Item> items_;
};

} // namespace vantrel::fakes
