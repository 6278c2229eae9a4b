#pragma once

#include "core/windows/WindowWatch.h"
#include "platform/sway/SwayIpc.h"

#include <string>

namespace vantrel::sway {

// Tells when sway's windows change (opened, closed, retitled, floated, sent to another
// workspace…; sway reports no event for a floating window moved on its workspace), from `window`
// events on a connection of its own (`fd`, read by `dispatch`), so that a wait for the windows
// of starting applications follows sway instead of a timer.
class SwayWindowWatch : public core::WindowWatch {
public:
    // `socketPath` empty: $SWAYSOCK. Subscribes at once.
    explicit SwayWindowWatch(std::string socketPath = {});

    void start(Changed changed) override { changed_ = std::move(changed); }
    void stop() override { changed_ = nullptr; }

    // The event connection, to be watched for reading; -1 when there is none.
    int fd() const { return events_.fd(); }
    // Reads the waiting events and reports a change when there was one.
    void dispatch();

private:
    SwayIpc events_;
    Changed changed_;
};

} // namespace vantrel::sway
