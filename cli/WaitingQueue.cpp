/*
 * Runs posted work in due order on the calling thread. post and postAfter only append items
 * stamped with a due time and a sequence number. runUntil repeatedly picks the earliest item, with
 * ties broken by posting order, waits for it and runs it.
 */
#include "cli/WaitingQueue.h"

#include <algorithm>
#include <thread>

namespace vantrel::cli {

void WaitingQueue::post(Work work)
{
    postAfter(0, std::move(work));
}

core::MainQueue::Cancel WaitingQueue::postAfter(double seconds, Work work)
{
    auto cancelled = std::make_shared<bool>(false);
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    items_.push_back(Item{Clock::now() + delay, nextSequence_++, std::move(work), cancelled});
    // The cancel callback only sets the shared flag; the item is discarded the next time runUntil
    // sweeps the list or picks that item.
    return [cancelled] { *cancelled = true; };
}

void WaitingQueue::runUntil(const std::function<bool()>& done, const Idle& idle)
{
    while (!done()) {
        std::erase_if(items_, [](const Item& item) { return *item.cancelled; });
        if (items_.empty())
            return;
        const auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (idle && next->due > Clock::now()) {
            idle(next->due); // what happened meanwhile may have posted earlier work or ended the wait
            continue;
        }
        std::this_thread::sleep_until(next->due);
        Item item = std::move(*next);
        items_.erase(next);
        if (!*item.cancelled)
            item.work();
    }
}

} // namespace vantrel::cli
