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
    struct Change {
        DisplayEvent event;
        std::vector<DisplayInfo> displays;
        double at;
    };

    DisplayMonitorTest()
    {
        source.displays = {display("A", 0, true)};
        monitor.onChange = [this](DisplayEvent event, const std::vector<DisplayInfo>& displays) {
            changes.push_back({event, displays, queue.now()});
        };
    }

    FakeDisplaySource source;
    ManualMainQueue queue;
    DisplayMonitor monitor{source, queue, 1.5};
    std::vector<Change> changes;
};

TEST_F(DisplayMonitorTest, CurrentDisplaysAsksTheSourceEveryTime)
{
    EXPECT_EQ(monitor.currentDisplays(), source.displays);
    source.displays.push_back(display("B", 1920, false));
    EXPECT_EQ(monitor.currentDisplays(), source.displays);
    source.displays.clear();
    EXPECT_TRUE(monitor.currentDisplays().empty());
    EXPECT_EQ(source.reads, 3);
}

TEST_F(DisplayMonitorTest, NothingIsRegisteredBeforeStart)
{
    EXPECT_FALSE(source.listening());
    EXPECT_FALSE(source.emit(DisplayEvent::reconfigured));
    EXPECT_DOUBLE_EQ(monitor.debounce(), 1.5);
}

TEST_F(DisplayMonitorTest, RawEventsAreOnlyPostedNeverRecordedInPlace)
{
    monitor.start();
    ASSERT_TRUE(source.emit(DisplayEvent::reconfigured));
    // Recording happens from the queue: the only item is the posted record, not a timer.
    EXPECT_EQ(queue.pendingCount(), 1u);
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(queue.pendingCount(), 1u); // now the debounce timer
    EXPECT_TRUE(changes.empty());
}

TEST_F(DisplayMonitorTest, BurstDeliversOnceWithTheDisplaysOfDeliveryTime)
{
    monitor.start();
    source.emit(DisplayEvent::reconfigured);
    source.emit(DisplayEvent::reconfigured);
    queue.advance(1.0);
    source.emit(DisplayEvent::wake);
    source.displays = {display("A", 0, false), display("B", -1920, true)};
    queue.advance(1.0);
    source.emit(DisplayEvent::reconfigured);
    queue.runPending();
    EXPECT_TRUE(changes.empty());

    const int readsBefore = source.reads;
    const std::vector<DisplayInfo> atDelivery = {display("B", -1920, true)};
    queue.advance(1.4);
    source.displays = atDelivery;
    queue.advance(0.2);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].event, DisplayEvent::wake);
    EXPECT_EQ(changes[0].displays, atDelivery);
    EXPECT_NEAR(changes[0].at, 3.5, 1e-9);
    EXPECT_EQ(source.reads, readsBefore + 1);

    // The next burst starts afresh.
    source.emit(DisplayEvent::reconfigured);
    queue.advance(2);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].event, DisplayEvent::reconfigured);
}

TEST_F(DisplayMonitorTest, TheCallbackInForceAtDeliveryIsCalled)
{
    monitor.start();
    source.emit(DisplayEvent::wake);
    queue.runPending();

    int replaced = 0;
    monitor.onChange = [&](DisplayEvent, const std::vector<DisplayInfo>&) { ++replaced; };
    queue.advance(1.5);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(changes.empty());

    // Unset at delivery: dropped, and the displays are not even read.
    source.emit(DisplayEvent::reconfigured);
    monitor.onChange = nullptr;
    const int readsBefore = source.reads;
    queue.advance(1.5);
    EXPECT_EQ(source.reads, readsBefore);
    EXPECT_EQ(replaced, 1);
}

TEST_F(DisplayMonitorTest, StopEndsTheEvents)
{
    monitor.start();
    EXPECT_TRUE(source.listening());
    monitor.stop();
    EXPECT_FALSE(source.listening());
    EXPECT_EQ(source.stops, 1);
    source.emit(DisplayEvent::wake);
    queue.advance(5);
    EXPECT_TRUE(changes.empty());
}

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
