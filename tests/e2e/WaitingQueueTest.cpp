#include "cli/WaitingQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

using namespace std::chrono_literals;

// vantrelctl waits for launched windows on the window system's events: the wait until the next
// timer ends early when an event posts work, which then runs before the timer.
TEST(WaitingQueue, WorkPostedWhileIdleRunsBeforeTheTimerItWaitedFor)
{
    WaitingQueue queue;
    std::vector<std::string> ran;
    queue.postAfter(30, [&] { ran.push_back("deadline"); });
    int idles = 0;

    queue.runUntil([&] { return !ran.empty(); },
                   [&](WaitingQueue::Clock::time_point until) {
                       ++idles;
                       EXPECT_GT(until, WaitingQueue::Clock::now() + 20s) << "waits for the timer's time";
                       queue.post([&] { ran.push_back("event"); });
                   });

    EXPECT_EQ(ran, std::vector<std::string>{"event"});
    EXPECT_EQ(idles, 1);
}

TEST(WaitingQueue, DueWorkRunsWithoutIdling)
{
    WaitingQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.post([&] { ++ran; });
    queue.runUntil([&] { return ran == 2; }, [](WaitingQueue::Clock::time_point) { ADD_FAILURE() << "idled"; });
    EXPECT_EQ(ran, 2);
}

} // namespace
} // namespace vantrel::cli
