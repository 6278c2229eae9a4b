/*
 * Checks DisplayEventCoalescer, which gathers display events into bursts: each record cancels the
 * previous delivery and schedules a new one delay seconds later through the scheduling function it
 * was given, and that delivery fires once with wake if any event of the burst was a wake,
 * otherwise reconfigured. The fixture schedules on a ManualMainQueue whose clock moves only when
 * the test advances it, and records each fired event with the queue time.
 */
#include "core/displays/DisplayEventCoalescer.h"

#include "tests/fakes/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using fakes::ManualMainQueue;

constexpr DisplayEvent R = DisplayEvent::reconfigured;
constexpr DisplayEvent W = DisplayEvent::wake;

// A coalescer on the manual queue, recording what it fires and when.
class DisplayEventCoalescerTest : public testing::Test {
protected:
    struct Fired {
        DisplayEvent event;
        double at;
        friend bool operator==(const Fired&, const Fired&) = default;
    };

    // Wraps postAfter to count every scheduled delivery, so a test can tell how many were
    // scheduled from how many stay pending.
    std::unique_ptr<DisplayEventCoalescer> make(double delay)
    {
        return std::make_unique<DisplayEventCoalescer>(
            delay,
            [this](double seconds, std::function<void()> work) {
                ++scheduled_;
                return queue_.postAfter(seconds, std::move(work));
            },
            [this](DisplayEvent event) { fired_.push_back({event, queue_.now()}); });
    }

    ManualMainQueue queue_;
    int scheduled_ = 0;
    std::vector<Fired> fired_;
};

TEST(DisplayEventTest, RawValues)
{
    EXPECT_EQ(rawValue(DisplayEvent::reconfigured), "reconfigured");
    EXPECT_EQ(rawValue(DisplayEvent::wake), "wake");
    EXPECT_EQ(displayEventFromRaw("reconfigured"), DisplayEvent::reconfigured);
    EXPECT_EQ(displayEventFromRaw("wake"), DisplayEvent::wake);
    for (const char* raw : {"", "Wake", "WAKE", "wake ", " reconfigured", "sleep", "reconfigure"}) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(displayEventFromRaw(raw).has_value());
    }
}

TEST_F(DisplayEventCoalescerTest, EachBurstFiresOnceAfterItsLastEvent)
{
    struct Case {
        const char* label;
        // Events with the time, from the start, at which each is recorded.
        std::vector<std::pair<double, DisplayEvent>> events;
        std::vector<Fired> expected;
    };
    // Times are seconds from the start with delay 1.5: in "wake inside a burst wins" the last
    // event at 2.0 fires wake at 3.5; a gap of exactly 1.5 lets the first delivery fire before the
    // next event, giving two bursts; gaps of 1.49 keep extending to 2.98 + 1.5 = 4.48.
    const std::vector<Case> cases = {
        {"single reconfigured", {{0, R}}, {{R, 1.5}}},
        {"single wake", {{0, W}}, {{W, 1.5}}},
        {"wake inside a burst wins", {{0, R}, {0.5, R}, {1.0, W}, {2.0, R}}, {{W, 3.5}}},
        {"wake first, then reconfigured", {{0, W}, {1.4, R}}, {{W, 2.9}}},
        {"quiet exactly the delay splits bursts", {{0, W}, {1.5, R}}, {{W, 1.5}, {R, 3.0}}},
        {"a burst after a wake is reconfigured again", {{0, R}, {0.1, W}, {5, R}, {5.1, R}},
            {{W, 1.6}, {R, 6.6}}},
        {"events just under the delay keep extending", {{0, R}, {1.49, R}, {2.98, R}}, {{R, 4.48}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fired_.clear();
        // The queue's clock carries on across cases, so each case measures from its own start.
        const double start = queue_.now();
        auto coalescer = make(1.5);
        for (const auto& [at, event] : c.events) {
            // Advances by the difference to reach the event's absolute time, running any delivery
            // due on the way.
            queue_.advance(start + at - queue_.now());
            coalescer->record(event);
        }
        // Ten seconds is past the end of every burst, so each due delivery has run.
        queue_.advance(10);
        ASSERT_EQ(fired_.size(), c.expected.size());
        for (std::size_t i = 0; i < fired_.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fired_[i].event, c.expected[i].event);
            EXPECT_NEAR(fired_[i].at - start, c.expected[i].at, 1e-9);
        }
        EXPECT_FALSE(coalescer->isPending());
    }
}

TEST_F(DisplayEventCoalescerTest, EveryRecordCancelsThePreviousDelivery)
{
    auto coalescer = make(1.5);
    coalescer->record(R);
    coalescer->record(W);
    coalescer->record(R);
    EXPECT_EQ(scheduled_, 3);
    // Three deliveries were scheduled, but each record cancelled the previous one, leaving one on
    // the queue; all three records came at time 0, so it fires at 1.5.
    EXPECT_EQ(queue_.pendingCount(), 1u);
    EXPECT_TRUE(coalescer->isPending());
    queue_.advance(1.5);
    EXPECT_EQ(fired_, (std::vector<Fired>{{W, 1.5}}));
    EXPECT_FALSE(coalescer->isPending());
}

TEST_F(DisplayEventCoalescerTest, OnlyTheLatestDeliveryFiresEvenIfATimerIgnoresCancel)
{
    std::vector<std::function<void()>> timers;
    // This scheduler keeps every callback and hands back an empty Cancel, so outdated deliveries
    // still run when called.
    DisplayEventCoalescer coalescer(
        1.0,
        [&](double, std::function<void()> work) {
            timers.push_back(std::move(work));
            return MainQueue::Cancel{}; // a timer that cannot cancel
        },
        [this](DisplayEvent event) { fired_.push_back({event, 0}); });
    coalescer.record(W);
    coalescer.record(R);
    ASSERT_EQ(timers.size(), 2u);
    // The outdated first delivery fires nothing, and calling the latest twice fires only once,
    // with wake from the burst.
    timers[0]();
    EXPECT_TRUE(fired_.empty());
    timers[1]();
    timers[1]();
    EXPECT_EQ(fired_, (std::vector<Fired>{{W, 0}}));
}

TEST_F(DisplayEventCoalescerTest, DestroyedCoalescerNeverFires)
{
    auto coalescer = make(1.5);
    coalescer->record(W);
    // Destroying the coalescer cancels its delivery on the queue.
    coalescer.reset();
    EXPECT_EQ(queue_.pendingCount(), 0u) << "pending delivery not cancelled";

    // Even a timer that ignores the cancel finds the coalescer gone.
    std::function<void()> kept;
    {
        DisplayEventCoalescer shortLived(
            1.0,
            [&](double, std::function<void()> work) {
                kept = std::move(work);
                return MainQueue::Cancel{};
            },
            [this](DisplayEvent event) { fired_.push_back({event, 0}); });
        shortLived.record(R);
    }
    // The kept delivery runs after its coalescer is gone and fires nothing.
    kept();
    queue_.advance(10);
    EXPECT_TRUE(fired_.empty());
}

TEST_F(DisplayEventCoalescerTest, FireMayRecordTheNextBurst)
{
    std::unique_ptr<DisplayEventCoalescer> coalescer;
    coalescer = std::make_unique<DisplayEventCoalescer>(
        1.0,
        [this](double seconds, std::function<void()> work) { return queue_.postAfter(seconds, std::move(work)); },
        [&](DisplayEvent event) {
            fired_.push_back({event, queue_.now()});
            // Recording from inside the fire callback starts a new burst that fires a second
            // later, at 2.0; the size check keeps it to one.
            if (fired_.size() == 1)
                coalescer->record(R);
        });
    coalescer->record(W);
    queue_.advance(5);
    EXPECT_EQ(fired_, (std::vector<Fired>{{W, 1.0}, {R, 2.0}}));
}

TEST_F(DisplayEventCoalescerTest, ZeroDelayStillWaitsForTheQueue)
{
    auto coalescer = make(0);
    coalescer->record(R);
    coalescer->record(W);
    EXPECT_TRUE(fired_.empty());
    // With zero delay the delivery still goes through the queue and fires only when the queue
    // runs, with the burst's wake.
    queue_.runPending();
    EXPECT_EQ(fired_, (std::vector<Fired>{{W, 0}}));
}

} // namespace
} // namespace vantrel::core
