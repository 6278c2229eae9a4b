/*
 * Listens for sway's window events on a connection of its own and reports one change for each
 * batch of events it drains.
 */
#include "platform/sway/SwayWindowWatch.h"

namespace vantrel::sway {

SwayWindowWatch::SwayWindowWatch(std::string socketPath)
    : events_(std::move(socketPath))
{
    const auto reply = events_.request(SwayIpc::Type::subscribe, R"(["window"])");
    // A failed or refused subscription closes the connection, so fd() reports none.
    if (!reply || !reply->is_object() || !reply->value("success", false))
        events_.close();
}

void SwayWindowWatch::dispatch()
{
    bool changed = false;
    // Every waiting event is drained before the single callback, so a burst of events gives one
    // report.
    while (events_.nextEvent())
        changed = true; // only window events are subscribed
    if (changed && changed_)
        changed_();
}

} // namespace vantrel::sway
