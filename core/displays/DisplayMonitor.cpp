#include "core/displays/DisplayMonitor.h"

#include <utility>

namespace vantrel::core {

DisplayMonitor::DisplayMonitor(DisplaySource& source, MainQueue& queue, double debounce)
    : source_(source)
    , queue_(queue)
    , debounceSeconds_(debounce)
    , self_(std::make_shared<DisplayMonitor*>(this))
{
}

DisplayMonitor::~DisplayMonitor()
{
    if (started_)
        source_.stop();
}

std::vector<DisplayInfo> DisplayMonitor::currentDisplays()
{
    return source_.currentDisplays();
}

void DisplayMonitor::start()
{
    // The source may call from any thread: never record in place, only post.
    MainQueue* mainQueue = &queue_;
    std::weak_ptr<DisplayMonitor*> weak = self_;
    source_.start([mainQueue, weak](DisplayEvent event) {
        if (weak.expired())
            return;
        mainQueue->post([weak, event] {
            if (const auto alive = weak.lock())
                (*alive)->record(event);
        });
    });
    started_ = true;
}

void DisplayMonitor::stop()
{
    source_.stop();
    started_ = false;
}

void DisplayMonitor::record(DisplayEvent event)
{
    if (!coalescer_) {
        MainQueue* mainQueue = &queue_;
        std::weak_ptr<DisplayMonitor*> weak = self_;
        coalescer_ = std::make_unique<DisplayEventCoalescer>(
            debounceSeconds_,
            [mainQueue](double seconds, std::function<void()> work) {
                return mainQueue->postAfter(seconds, std::move(work));
            },
            [weak](DisplayEvent settled) {
                if (const auto alive = weak.lock())
                    (*alive)->deliver(settled);
            });
    }
    coalescer_->record(event);
}

void DisplayMonitor::deliver(DisplayEvent event)
{
    if (!onChange)
        return;
    // Read now, not when the events came: the burst is over and this is what is connected.
    const std::vector<DisplayInfo> displays = currentDisplays();
    // A copy, so that the receiver may replace `onChange` while it runs.
    const ChangeHandler receiver = onChange;
    if (receiver)
        receiver(event, displays);
}

} // namespace vantrel::core
