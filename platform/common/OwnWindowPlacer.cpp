#include "platform/common/OwnWindowPlacer.h"

namespace vantrel::platform {

OwnWindowPlacer::OwnWindowPlacer(CompositorChannel& channel)
    : channel_(channel)
{
}

void OwnWindowPlacer::place(std::int64_t pid, const std::string& title, int x, int y)
{
    request_ = {{"op", "place"}, {"pid", pid}, {"title", title}, {"x", x}, {"y", y}};
    attempt(++generation_, attempts);
}

void OwnWindowPlacer::attempt(std::uint64_t generation, int left)
{
    if (!channel_.isOpen())
        return;
    channel_.request(request_, [this, generation, left, alive = std::weak_ptr<bool>(alive_)](std::optional<CompositorChannel::Json> reply) {
        if (alive.expired() || generation != generation_ || left <= 1)
            return;
        // The reply is the compositor piece's: only a plain "placed" ends the tries.
        if (reply && reply->is_object()) {
            const auto placed = reply->find("placed");
            if (placed != reply->end() && placed->is_boolean() && placed->get<bool>())
                return;
        }
        channel_.queue().postAfter(retrySeconds, [this, generation, left, alive] {
            if (!alive.expired() && generation == generation_)
                attempt(generation, left - 1);
        });
    });
}

} // namespace vantrel::platform
