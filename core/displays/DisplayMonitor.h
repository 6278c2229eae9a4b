#pragma once

#include "core/common/MainQueue.h"
#include "core/displays/DisplayEventCoalescer.h"
#include "core/displays/DisplaySource.h"
#include "core/records/DisplayInfo.h"

#include <functional>
#include <memory>
#include <vector>

namespace vantrel::core {

// The connected displays, and their changes debounced into single events: every raw event from
// the source is posted to the main queue and recorded there, and one change is delivered
// `debounce` seconds after the last event of a burst, with the displays read at that moment.
class DisplayMonitor {
public:
    using ChangeHandler = std::function<void(DisplayEvent, const std::vector<DisplayInfo>&)>;

    DisplayMonitor(DisplaySource& source, MainQueue& queue, double debounce);
    // Stops listening if started and cancels the pending delivery, so `source` and `queue` must
    // outlive the monitor; work already posted finds the monitor gone and does nothing.
    ~DisplayMonitor();

    DisplayMonitor(const DisplayMonitor&) = delete;
    DisplayMonitor& operator=(const DisplayMonitor&) = delete;

    // Receiver of debounced changes; the one set when a change is delivered is called.
    ChangeHandler onChange;

    // The active displays, read anew from the source on every call.
    std::vector<DisplayInfo> currentDisplays();

    void start();
    void stop();

    double debounce() const { return debounceSeconds_; }

private:
    void record(DisplayEvent event);
    void deliver(DisplayEvent event);

    DisplaySource& source_;
    MainQueue& queue_;
    double debounceSeconds_;
    bool started_ = false;
    // Created on the first event, then reused.
    std::unique_ptr<DisplayEventCoalescer> coalescer_;
    // Posted work holds this weakly and does nothing once the monitor is gone.
    std::shared_ptr<DisplayMonitor*> self_;
};

} // namespace vantrel::core
