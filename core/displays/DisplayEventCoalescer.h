#pragma once

#include "core/common/MainQueue.h"
#include "core/displays/DisplaySource.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel::core {

// Turns a burst of raw display events into one delivery, `delay` seconds after the last event of
// the burst: `wake` if any event of the burst was a wake, `reconfigured` otherwise.
class DisplayEventCoalescer {
public:
    // Runs `work` once after `seconds`; the returned callback cancels it if it has not run yet.
    using Schedule = std::function<MainQueue::Cancel(double seconds, std::function<void()> work)>;
    using Fire = std::function<void(DisplayEvent)>;

    DisplayEventCoalescer(double delay, Schedule schedule, Fire fire);
    // Cancels the pending delivery; work that still runs afterwards finds the coalescer gone.
    ~DisplayEventCoalescer();

    DisplayEventCoalescer(const DisplayEventCoalescer&) = delete;
    DisplayEventCoalescer& operator=(const DisplayEventCoalescer&) = delete;

    // Feeds one raw event in and restarts the quiet period.
    void record(DisplayEvent event);

    double delay() const { return delaySeconds_; }
    bool isPending() const { return pending_; }

private:
    void deliver(std::uint64_t generation);

    double delaySeconds_;
    Schedule schedule_;
    Fire fire_;
    MainQueue::Cancel cancelPending_;
    bool pending_ = false;
    DisplayEvent burst_ = DisplayEvent::reconfigured;
    // Numbers the scheduled deliveries, so that a superseded one never fires even if its timer
    // ignored the cancel.
    std::uint64_t latest_ = 0;
    // Scheduled work holds this weakly and does nothing once the coalescer is gone.
    std::shared_ptr<DisplayEventCoalescer*> self_;
};

} // namespace vantrel::core
