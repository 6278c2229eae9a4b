/*
 * Checks how DisplayMonitor turns raw display events from a fake source into debounced change
 * notifications on a manually driven main queue. Each raw event only posts a record to the queue.
 * Running that record arms or re-arms a debounce timer, and when the timer fires, onChange
 * receives the burst's event together with the displays read from the source at that moment. The
 * monitor subscribes to the source in start and unsubscribes in stop or on destruction, and the
 * fixture logs each delivery with the queue's clock.
 */
#include "core/displays/DisplayMonitor.h"

#include "tests/fakes/FakeDisplaySource.h"
#include "tests/fakes/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantrel::core {
namespace {

using fakes::FakeDisplaySource;
using fakes::ManualMainQueue;

DisplayInfo display(const char* uuid, double x, bool isMain)
{
    return DisplayInfo{uuid, Rect{x, 0, 1920, 1080}, isMain, std::string("Monitor ") + uuid};
}

class DisplayMonitorTest : public testing::Test {
protected:
    // One call of onChange as the fixture saw it; at holds the queue's clock at that call.
    struct Change {
        DisplayEvent event;
        std::vector<DisplayInfo> displays;
        double at;
    };

    DisplayMonitorTest()
    {
        source_.displays = {display("A", 0, true)};
        monitor_.onChange = [this](DisplayEvent event, const std::vector<DisplayInfo>& displays) {
            changes_.push_back({event, displays, queue_.now()});
        };
    }

    FakeDisplaySource source_;
    ManualMainQueue queue_;
    // Declared after source_ and queue_ because members are initialised in declaration order and
    // the monitor is built from references to both; 1.5 is the interval that debounce() reports.
    DisplayMonitor monitor_{source_, queue_, 1.5};
    std::vector<Change> changes_;
};

TEST_F(DisplayMonitorTest, CurrentDisplaysAsksTheSourceEveryTime)
{
    EXPECT_EQ(monitor_.currentDisplays(), source_.displays);
    source_.displays.push_back(display("B", 1920, false));
    EXPECT_EQ(monitor_.currentDisplays(), source_.displays);
    source_.displays.clear();
    EXPECT_TRUE(monitor_.currentDisplays().empty());
    // Three calls gave three reads, so the monitor keeps no cached list.
    EXPECT_EQ(source_.reads, 3);
}

TEST_F(DisplayMonitorTest, NothingIsRegisteredBeforeStart)
{
    EXPECT_FALSE(source_.listening());
    // emit reports whether a listener took the event, so false here means nothing is subscribed
    // before start.
    EXPECT_FALSE(source_.emit(DisplayEvent::reconfigured));
    EXPECT_DOUBLE_EQ(monitor_.debounce(), 1.5);
}

TEST_F(DisplayMonitorTest, RawEventsAreOnlyPostedNeverRecordedInPlace)
{
    monitor_.start();
    ASSERT_TRUE(source_.emit(DisplayEvent::reconfigured));
    // Recording happens from the queue: the only item is the posted record, not a timer.
    EXPECT_EQ(queue_.pendingCount(), 1u);
    EXPECT_EQ(queue_.runPending(), 1u);
    EXPECT_EQ(queue_.pendingCount(), 1u); // now the debounce timer
    EXPECT_TRUE(changes_.empty());
}

TEST_F(DisplayMonitorTest, BurstDeliversOnceWithTheDisplaysOfDeliveryTime)
{
    monitor_.start();
    source_.emit(DisplayEvent::reconfigured);
    source_.emit(DisplayEvent::reconfigured);
    queue_.advance(1.0);
    source_.emit(DisplayEvent::wake);
    source_.displays = {display("A", 0, false), display("B", -1920, true)};
    queue_.advance(1.0);
    source_.emit(DisplayEvent::reconfigured);
    queue_.runPending();
    EXPECT_TRUE(changes_.empty());

    const int readsBefore = source_.reads;
    const std::vector<DisplayInfo> atDelivery = {display("B", -1920, true)};
    // The last record ran at 2.0, so with a debounce of 1.5 the timer fires at 3.5. Advancing 1.4
    // stops just short, which makes the list swapped in at 3.4 the one delivered.
    queue_.advance(1.4);
    source_.displays = atDelivery;
    queue_.advance(0.2);
    ASSERT_EQ(changes_.size(), 1u);
    // The burst held a wake followed by a reconfigured, and the single delivery reports the wake.
    EXPECT_EQ(changes_[0].event, DisplayEvent::wake);
    EXPECT_EQ(changes_[0].displays, atDelivery);
    EXPECT_NEAR(changes_[0].at, 3.5, 1e-9);
    // Exactly one read, for the delivery: recording the events read no displays.
    EXPECT_EQ(source_.reads, readsBefore + 1);

    // The next burst starts afresh.
    source_.emit(DisplayEvent::reconfigured);
    queue_.advance(2);
    ASSERT_EQ(changes_.size(), 2u);
    EXPECT_EQ(changes_[1].event, DisplayEvent::reconfigured);
}

TEST_F(DisplayMonitorTest, TheCallbackInForceAtDeliveryIsCalled)
{
    monitor_.start();
    source_.emit(DisplayEvent::wake);
    queue_.runPending();

    int replaced = 0;
    // Swapped after the timer is armed; the timer calls whatever onChange holds when it fires.
    monitor_.onChange = [&](DisplayEvent, const std::vector<DisplayInfo>&) { ++replaced; };
    queue_.advance(1.5);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(changes_.empty());

    // Unset at delivery: dropped, and the displays are not even read.
    source_.emit(DisplayEvent::reconfigured);
    monitor_.onChange = nullptr;
    const int readsBefore = source_.reads;
    queue_.advance(1.5);
    EXPECT_EQ(source_.reads, readsBefore);
    EXPECT_EQ(replaced, 1);
}

TEST_F(DisplayMonitorTest, StopEndsTheEvents)
{
    monitor_.start();
    EXPECT_TRUE(source_.listening());
    monitor_.stop();
    EXPECT_FALSE(source_.listening());
    EXPECT_EQ(source_.stops, 1);
    source_.emit(DisplayEvent::wake);
    queue_.advance(5);
    EXPECT_TRUE(changes_.empty());
}

// Destroys the monitor while a debounce timer is armed and a record is still queued; that queued
// work later runs with the monitor gone and must not call back.
TEST(DisplayMonitorLifetimeTest, WorkPostedBeforeDestructionFindsTheMonitorGone)
{
    FakeDisplaySource source;
    ManualMainQueue queue;
    int calls = 0;
    auto monitor = std::make_unique<DisplayMonitor>(source, queue, 1.5);
    monitor->onChange = [&](DisplayEvent, const std::vector<DisplayInfo>&) { ++calls; };
    monitor->start();

    source.emit(DisplayEvent::reconfigured); // record posted
    queue.runPending();                      // timer running
    source.emit(DisplayEvent::wake);         // another record posted
    monitor.reset();

    EXPECT_FALSE(source.listening()) << "a destroyed monitor must not stay subscribed";
    queue.advance(5);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace vantrel::core
