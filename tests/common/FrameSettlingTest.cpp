/*
 * Drives FrameSettling, which follows a batch of window moves: it is built from each window's
 * frame before and its target, is fed frames read back through observe, and answers through
 * finished and pending whether to keep waiting. A window settles once its frame has rested for
 * restTime; the whole batch ends at a time derived from baseWait and perMoveWait unless a recent
 * change keeps it open for progressWait. report then counts windows that changed as moved and
 * those not seen at their target as not placed.
 */
#include "platform/common/FrameSettling.h"

#include <gtest/gtest.h>

namespace vantrel::platform {
namespace {

using namespace std::chrono_literals;
using Clock = FrameSettling::Clock;

TEST(FrameSettlingTest, AWindowSettlesOnceItsFrameRested)
{
    const auto t0 = Clock::time_point{} + 10s;
    const core::Rect before{0, 0, 400, 300};
    const core::Rect target{100, 100, 500, 400};
    FrameSettling settling({{"a", before, target}}, t0, false);
    EXPECT_FALSE(settling.finished(t0));
    settling.observe("a", target, t0 + 5ms);
    // An Xwayland client corrects its size a moment later: the rest starts again.
    settling.observe("a", core::Rect{100, 100, 496, 400}, t0 + 30ms);
    // Back at the target at 60 ms, the rest is counted from this observation, so finished waits
    // until 60 ms plus restTime.
    settling.observe("a", target, t0 + 60ms);
    EXPECT_FALSE(settling.finished(t0 + 200ms));
    EXPECT_TRUE(settling.finished(t0 + 60ms + FrameSettling::restTime));
    // The window ends at its target, so only moved is counted and nothing is left not placed.
    EXPECT_EQ(settling.report(), (core::MoveReport{.moved = 1}));
}

TEST(FrameSettlingTest, CountsWindowsThatChangedAndThoseNotAtTheirTarget)
{
    const auto t0 = Clock::time_point{} + 10s;
    struct Case {
        const char* name;
        core::Rect before;
        std::optional<core::Rect> after;
        std::int64_t moved;
        std::int64_t notPlaced;
    };
    const core::Rect target{100, 100, 500, 400};
    // A frame a few pixels smaller than the target still counts as placed; a window whose before
    // already equals the target counts as neither; a window read back as gone counts as not
    // placed.
    const Case cases[] = {
        {"moved exactly", {0, 0, 500, 400}, target, 1, 0},
        {"already there: nothing changed", target, target, 0, 0},
        {"a terminal rounds its size", {0, 0, 300, 300}, core::Rect{100, 100, 494, 391}, 1, 0},
        {"refused the move", {0, 0, 300, 300}, core::Rect{0, 0, 300, 300}, 0, 1},
        {"only resized, elsewhere: moved but not placed", {0, 0, 300, 300}, core::Rect{0, 0, 500, 400}, 1, 1},
        {"gone", {0, 0, 300, 300}, std::nullopt, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSettling settling({{"w", c.before, target}}, t0, false);
        settling.observe("w", c.after, t0 + 1ms);
        EXPECT_TRUE(settling.finished(t0 + 1ms + 2 * FrameSettling::restTime));
        EXPECT_EQ(settling.report(), (core::MoveReport{.moved = c.moved, .notPlaced = c.notPlaced}));
    }
}

// A window to be maximised or fullscreen is judged only along the axes it does not fill; one sent
// to a desktop not shown is not waited for and counts as moved.
TEST(FrameSettlingTest, FilledAxesAreTheCompositorsAndWindowsOutOfSightAreNotWaitedFor)
{
    const auto t0 = Clock::time_point{} + 10s;
    const core::Rect target{0, 0, 1280, 800};
    struct Case {
        const char* name;
        FrameSettling::Window window;
        std::optional<core::Rect> after;
        core::MoveReport report;
    };
    // In the first case the read frame 0,32,1280,768 differs from the target yet counts as placed,
    // because both axes are filled; a vertically maximised window is still compared on x and
    // width, so x 500 instead of 300 is not placed.
    const Case cases[] = {
        {"maximised into the work area", {"w", {300, 200, 400, 300}, target, true, true}, core::Rect{0, 32, 1280, 768}, {.moved = 1}},
        {"maximised vertically, at its column", {"w", {300, 200, 400, 300}, {300, 0, 400, 800}, false, true},
         core::Rect{300, 32, 400, 768}, {.moved = 1}},
        {"maximised vertically, elsewhere", {"w", {300, 200, 400, 300}, {300, 0, 400, 800}, false, true},
         core::Rect{500, 32, 400, 768}, {.moved = 1, .notPlaced = 1}},
        {"sent out of sight", {"w", {300, 200, 400, 300}, {10, 10, 400, 300}, false, false, true}, std::nullopt, {.moved = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSettling settling({c.window}, t0, false);
        // A window sent out of sight is not pending from the start, so it is never observed and
        // still counts as moved.
        if (!c.window.untilShown) {
            EXPECT_EQ(settling.pending(t0), std::vector<std::string>{"w"});
            settling.observe("w", c.after, t0 + 1ms);
        }
        EXPECT_TRUE(settling.finished(t0 + 1ms + 2 * FrameSettling::restTime));
        EXPECT_EQ(settling.report(), c.report);
    }
}

TEST(FrameSettlingTest, TheBatchEndsAtItsTimeUnlessTheCompositorStillWorks)
{
    const auto t0 = Clock::time_point{} + 10s;
    FrameSettling settling({{"a", {0, 0, 10, 10}, {50, 50, 100, 100}}, {"b", {0, 0, 10, 10}, {50, 50, 100, 100}}}, t0,
                           false);
    // Two windows give a batch time of baseWait plus two perMoveWait.
    const auto time = FrameSettling::baseWait + 2 * FrameSettling::perMoveWait;
    // Never read back: the batch gives up at its time.
    EXPECT_FALSE(settling.finished(t0 + time - 1ms));
    settling.observe("a", core::Rect{50, 50, 100, 100}, t0 + time - 1ms);
    EXPECT_FALSE(settling.finished(t0 + time + 100ms)); // a just changed
    // A change seen 1 ms before the batch time keeps the batch open for progressWait counted from
    // that change.
    EXPECT_TRUE(settling.finished(t0 + time - 1ms + FrameSettling::progressWait));
    // At the batch time both windows are still pending: a changed just before it and b was never
    // read.
    EXPECT_EQ(settling.pending(t0 + time), std::vector<std::string>({"a", "b"}));
    // b was never read back: it is not known to stand at its target.
    EXPECT_EQ(settling.report(), (core::MoveReport{.moved = 1, .notPlaced = 1}));
}

} // namespace
} // namespace vantrel::platform
