#include "tests/fakes/ManualMainQueue.h"

#include <algorithm>
#include <utility>

namespace vantrel::fakes {

void ManualMainQueue::post(Work work)
{
    enqueue(clock_, std::move(work), std::make_shared<bool>(false));
}

core::MainQueue::Cancel ManualMainQueue::postAfter(double seconds, Work work)
{
    auto cancelled = std::make_shared<bool>(false);
    enqueue(clock_ + std::max(0.0, seconds), std::move(work), cancelled);
    // The flag is shared, so cancelling stays safe after the item ran or the queue is gone.
    return [cancelled] { *cancelled = true; };
}

std::size_t ManualMainQueue::runPending()
{
    std::size_t ran = 0;
    while (runNextDueBy(clock_))
        ++ran;
    return ran;
}

std::size_t ManualMainQueue::advance(double seconds)
{
    const double target = clock_ + std::max(0.0, seconds);
    std::size_t ran = 0;
    while (runNextDueBy(target))
        ++ran;
    clock_ = target;
    return ran;
}

std::size_t ManualMainQueue::pendingCount() const
{
    return static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const Item& item) { return !*item.cancelled; }));
}

void ManualMainQueue::enqueue(double due, Work work, std::shared_ptr<bool> cancelled)
{
    items_.push_back(Item{due, nextSequence_++, std::move(work), std::move(cancelled)});
}

bool ManualMainQueue::runNextDueBy(double limit)
{
    // Cancelled items are dropped as they are met, so they never hold up the order.
    std::erase_if(items_, [](const Item& item) { return *item.cancelled; });
    const auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    if (next == items_.end() || next->due > limit)
        return false;
    Item item = std::move(*next);
    items_.erase(next);
    clock_ = std::max(clock_, item.due);
    // Marked before running, so that cancelling from inside the work itself is harmless.
    *item.cancelled = true;
    if (item.work)
        item.work();
    return true;
}

} // namespace vantrel::fakes
