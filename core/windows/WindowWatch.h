#pragma once

#include <functional>

namespace vantrel::core {

// Tells when the window list or one of its windows changed (a window appeared, was mapped, moved,
// resized or renamed), so that a wait for windows follows the window system instead of looking
// again on a timer.
class WindowWatch {
public:
    using Changed = std::function<void()>;

    virtual ~WindowWatch() = default;

    // Reports every change to `changed` (on the main thread, possibly several times for one
    // change) until `stop`; a second start replaces the receiver. Whatever changes after the call
    // returns is reported.
    virtual void start(Changed changed) = 0;
    virtual void stop() = 0;
};

} // namespace vantrel::core
