/*
 * Retries a place request on the main queue until it succeeds, the tries run out or a newer place
 * replaces it. Each place raises generation_, and every callback and timer carries the generation
 * it belongs to and a weak pointer to alive_, so a stale callback, or one that comes after the
 * placer is destroyed, does nothing.
 */
#include "platform/common/OwnWindowPlacer.h"

namespace vantrel::platform {

OwnWindowPlacer::OwnWindowPlacer(Attempt attempt, core::MainQueue& queue)
    : attempt_(std::move(attempt))
    , queue_(queue)
{
}

OwnWindowPlacer::OwnWindowPlacer(CompositorChannel& channel)
    : OwnWindowPlacer(
          [&channel](const Place& place, std::function<void(bool)> done) {
              // With the channel closed, the attempt returns without calling done, so no retry is
              // scheduled.
              if (!channel.isOpen())
                  return;
              const CompositorChannel::Json request = {
                  {"op", "place"}, {"pid", place.pid}, {"title", place.title}, {"x", place.x}, {"y", place.y}};
              channel.request(request, [done = std::move(done)](std::optional<CompositorChannel::Json> reply) {
                  // The reply is the compositor piece's: only a plain "placed" counts.
                  bool placed = false;
                  if (reply && reply->is_object()) {
                      const auto found = reply->find("placed");
                      // Anything but a boolean true, including a missing reply, counts as not
                      // placed and is retried.
                      placed = found != reply->end() && found->is_boolean() && found->get<bool>();
                  }
                  done(placed);
              });
          },
          channel.queue())
{
}

void OwnWindowPlacer::place(std::int64_t pid, const std::string& title, int x, int y)
{
    place_ = {pid, title, x, y};
    attempt(++generation_, attempts);
}

void OwnWindowPlacer::attempt(std::uint64_t generation, int left)
{
    attempt_(place_, [this, generation, left, alive = std::weak_ptr<bool>(alive_)](bool placed) {
        // left counts the tries still allowed: with 150 tries 0.03 s apart, the try made with left
        // at 1 is the last.
        if (alive.expired() || generation != generation_ || left <= 1 || placed)
            return;
        // The weak pointer is checked again when the timer fires, since the placer may be gone by
        // then.
        queue_.postAfter(retrySeconds, [this, generation, left, alive] {
            if (!alive.expired() && generation == generation_)
                attempt(generation, left - 1);
        });
    });
}

} // namespace vantrel::platform
