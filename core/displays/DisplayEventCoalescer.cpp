#include "core/displays/DisplayEventCoalescer.h"

#include <utility>

namespace vantrel::core {

DisplayEventCoalescer::DisplayEventCoalescer(double delay, Schedule schedule, Fire fire)
    : delaySeconds(delay)
    , schedule(std::move(schedule))
    , fire(std::move(fire))
    , self(std::make_shared<DisplayEventCoalescer*>(this))
{
}

DisplayEventCoalescer::~DisplayEventCoalescer()
{
    if (cancelPending)
        std::exchange(cancelPending, nullptr)();
}

void DisplayEventCoalescer::record(DisplayEvent event)
{
    if (cancelPending)
        std::exchange(cancelPending, nullptr)();
    pending = false;
    // One wake anywhere in the burst makes the whole burst a wake.
    if (event == DisplayEvent::wake)
        burst = DisplayEvent::wake;
    if (!schedule)
        return;
    const std::uint64_t generation = ++latest;
    pending = true;
    std::weak_ptr<DisplayEventCoalescer*> weak = self;
    MainQueue::Cancel cancel = schedule(delaySeconds, [weak, generation] {
        if (const auto alive = weak.lock())
            (*alive)->deliver(generation);
    });
    // A timer that ran the work at once has nothing left to cancel.
    if (pending && generation == latest)
        cancelPending = std::move(cancel);
}

void DisplayEventCoalescer::deliver(std::uint64_t generation)
{
    if (generation != latest || !pending)
        return;
    const DisplayEvent event = std::exchange(burst, DisplayEvent::reconfigured);
    pending = false;
    cancelPending = nullptr;
    // A copy: the receiver may record again or even end this coalescer's life.
    const Fire receiver = fire;
    if (receiver)
        receiver(event);
}

} // namespace vantrel::core
