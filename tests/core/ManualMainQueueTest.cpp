/*
 * Tests ManualMainQueue, the queue the other tests drive. Posted work runs only when runPending or
 * advance is called, and advance moves a virtual clock and runs each delayed item at its due time.
 * postAfter returns a cancel function that can be called any number of times, even after the queue
 * is gone.
 */
#include "tests/fakes/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::fakes {
namespace {

TEST(ManualMainQueueTest, NothingRunsUntilAsked)
{
    ManualMainQueue queue;
    int runs = 0;
    queue.post([&] { ++runs; });
    queue.postAfter(1, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(queue.pendingCount(), 2u);
    // runPending runs only work due now, and it returns how many items ran. The item delayed by a
    // second stays queued, and the clock stays at zero.
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(queue.now(), 0);
}

TEST(ManualMainQueueTest, RunPendingIncludesWorkPostedWhileRunningButNotLaterWork)
{
    ManualMainQueue queue;
    std::vector<std::string> order;
    queue.post([&] {
        order.push_back("first");
        queue.post([&] { order.push_back("posted inside"); });
        queue.postAfter(0, [&] { order.push_back("zero delay inside"); });
        queue.postAfter(0.1, [&] { order.push_back("later"); });
    });
    queue.post([&] { order.push_back("second"); });
    // Work posted while running, including work with zero delay, runs in the same call after what
    // was already queued. The 0.1 delay stays pending, so four items run and one remains.
    EXPECT_EQ(queue.runPending(), 4u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted inside", "zero delay inside"}));
    EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST(ManualMainQueueTest, AdvanceRunsDueWorkInTimeOrderWithTheClockAtEachDueTime)
{
    ManualMainQueue queue;
    std::vector<std::pair<std::string, double>> order;
    auto note = [&](std::string label) { return [&, label] { order.push_back({label, queue.now()}); }; };
    queue.postAfter(2, note("two"));
    queue.postAfter(1, note("one"));
    queue.postAfter(1, note("one again"));
    queue.postAfter(3.5, note("beyond"));
    queue.postAfter(-1, note("negative delay is now"));
    queue.postAfter(0.5, [&] {
        order.push_back({"half", queue.now()});
        queue.postAfter(1, note("chained"));
    });

    // advance runs due items in time order and sets now() to each item's due time. The negative
    // delay counts as due at zero, and equal times keep posting order. Work posted at 0.5 for one
    // second later runs at 1.5 in the same advance. The item due at 3.5 waits for the next
    // advance, after which now() is 3.5.
    EXPECT_EQ(queue.advance(3), 6u);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, double>>{{"negative delay is now", 0},
                         {"half", 0.5}, {"one", 1}, {"one again", 1}, {"chained", 1.5}, {"two", 2}}));
    EXPECT_DOUBLE_EQ(queue.now(), 3);
    EXPECT_EQ(queue.advance(0.5), 1u);
    EXPECT_DOUBLE_EQ(queue.now(), 3.5);
}

TEST(ManualMainQueueTest, CancelStopsOnlyItsOwnWorkAndIsHarmlessLater)
{
    ManualMainQueue queue;
    std::vector<int> ran;
    auto cancelFirst = queue.postAfter(1, [&] { ran.push_back(1); });
    auto cancelSecond = queue.postAfter(1, [&] { ran.push_back(2); });
    // Calling the same cancel twice does nothing more the second time, and it removes only its own
    // item.
    cancelFirst();
    cancelFirst();
    EXPECT_EQ(queue.pendingCount(), 1u);
    queue.advance(1);
    EXPECT_EQ(ran, (std::vector<int>{2}));
    cancelSecond(); // after it ran

    // The cancel is kept past the end of the queue's scope, and calling it then must do nothing.
    core::MainQueue::Cancel outlivesQueue;
    {
        ManualMainQueue shortLived;
        outlivesQueue = shortLived.postAfter(1, [] {});
    }
    outlivesQueue(); // after the queue is gone
}

} // namespace
} // namespace vantrel::fakes
