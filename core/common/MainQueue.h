#pragma once

#include <functional>

namespace vantrel::core {

// The application's main queue. Platform callbacks never run logic in place: they post it here,
// so all state changes happen on the main thread. The app realises it with its event loop, tests
// with a manual queue and a fake clock.
class MainQueue {
public:
    using Work = std::function<void()>;
    using Cancel = std::function<void()>;

    virtual ~MainQueue() = default;

    // Runs `work` on a later turn of the queue.
    virtual void post(Work work) = 0;

    // Runs `work` once after `seconds`; calling the returned callback before then cancels it.
    virtual Cancel postAfter(double seconds, Work work) = 0;
};

} // namespace vantrel::core
