#include "core/displays/DisplayEventCoalescer.h"

#include <utility>

namespace vantrel::core {

DisplayEventCoalescer::DisplayEventCoalescer(double delay, Schedule schedule, Fire fire)
    : delaySeconds_(delay)
    , schedule_(std::move(schedule))
    , fire_(std::move(fire))
    , self_(std::make_shared<DisplayEventCoalescer*>(this))
{
}

DisplayEventCoalescer::~DisplayEventCoalescer()
{
    if (cancelPending_)
        std::exchange(cancelPending_, nullptr)();
}

void DisplayEventCoalescer::record(DisplayEvent event)
{
    if (cancelPending_)
        std::exchange(cancelPending_, nullptr)();
    pending_ = false;
    // One wake anywhere in the burst makes the whole burst a wake.
    if (event == DisplayEvent::wake)
        burst_ = DisplayEvent::wake;
    if (!schedule_)
        return;
    const std::uint64_t generation = ++latest_;
    pending_ = true;
    std::weak_ptr<DisplayEventCoalescer*> weak = self_;
    MainQueue::Cancel cancel = schedule_(delaySeconds_, [weak, generation] {
        if (const auto alive = weak.lock())
            (*alive)->deliver(generation);
    });
    // A timer that ran the work at once has nothing left to cancel.
    if (pending_ && generation == latest_)
        cancelPending_ = std::move(cancel);
}

void DisplayEventCoalescer::deliver(std::uint64_t generation)
{
    if (generation != latest_ || !pending_)
        return;
    const DisplayEvent event = std::exchange(burst_, DisplayEvent::reconfigured);
    pending_ = false;
    cancelPending_ = nullptr;
    // A copy: the receiver may record again or even end this coalescer's life.
    const Fire receiver = fire_;
    if (receiver)
        receiver(event);
}

} // namespace vantrel::core
