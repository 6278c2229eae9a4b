/*
 * Tests that an X11 window watch, once started with a callback, reports new windows, moves and
 * title changes, reports nothing after it stops, and leaves the root window's event mask as it
 * found it. It also checks that the watch keeps reporting after a backend batch of moves on the
 * same window ends. The fixture counts each report in reports_. reportedAfter settles the queue,
 * zeroes the count, applies a change, flushes and waits for a report.
 */
#include "platform/x11/X11WindowWatch.h"

#include "platform/x11/X11WindowBackend.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/x11/SharedDesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::x11 {
namespace {

using core::Rect;

class X11WindowWatchTest : public SharedDesktopTest {
protected:
    // Runs on every test, so the test that already stops the watch calls stop a second time.
    void TearDown() override { watch_.stop(); }

    void startCounting()
    {
        watch_.start([this] { ++reports_; });
    }
    // Every event the server sent before a round trip now is dispatched, and the work it queued run.
    void settle()
    {
        // The focus reply itself is discarded; only its arrival, behind all earlier events,
        // matters.
        connection->collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection->raw()));
        connection->dispatchPendingEvents();
        queue_.runPending();
    }
    // Whether `change` is reported (bounded wait).
    bool reportedAfter(const std::function<void()>& change)
    {
        settle();
        // Settling before zeroing keeps reports caused by earlier steps from counting toward this
        // change.
        reports_ = 0;
        change();
        connection->flush();
        return runUntil(queue_, [this] { return reports_ > 0; });
    }
    void setTitle(testing::VirtualDesktop::WindowId window, const std::string& title)
    {
        // Format 8 with the title's byte count replaces WM_NAME, the title change the watch must
        // report.
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
    }
    std::uint32_t rootEventMask()
    {
        const auto attributes = connection->collect<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(connection->raw(), connection->root()));
        // Yields 0 when the attributes request fails.
        return attributes ? attributes->your_event_mask : 0;
    }

    fakes::ManualMainQueue queue_;
    // Declared after queue_ because members are built in declaration order and the watch takes the
    // queue.
    X11WindowWatch watch_{*connection, queue_};
    int reports_ = 0;
};

TEST_F(X11WindowWatchTest, ReportsANewWindowAndThenItsMovesAndItsTitle)
{
    startCounting();
    std::optional<testing::VirtualDesktop::WindowId> window;
    ASSERT_TRUE(reportedAfter([&] { window = desktop->createWindow({.wmClass = "Watched", .pid = 5301}); }))
        << "a window new to the client list";
    ASSERT_TRUE(reportedAfter([&] { desktop->moveTo(*window, {300, 200, 500, 400}); })) << "a move";
    ASSERT_TRUE(reportedAfter([&] { setTitle(*window, "renamed"); })) << "a new title";
    desktop->destroyWindow(*window);
}

TEST_F(X11WindowWatchTest, StoppedItReportsNothingAndLeavesTheRootAsItWas)
{
    const std::uint32_t before = rootEventMask();
    const auto window = desktop->createWindow({.wmClass = "Watched", .pid = 5302});
    startCounting();
    // A running watch must have added property-change interest on the root.
    EXPECT_NE(rootEventMask() & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u);
    watch_.stop();
    EXPECT_EQ(rootEventMask(), before);

    reports_ = 0;
    desktop->moveTo(window, {100, 100, 400, 300});
    setTitle(window, "unseen");
    const auto other = desktop->createWindow({.wmClass = "Watched", .pid = 5303});
    connection->flush();
    settle();
    // Moves, retitles and new windows after stop are all flushed and settled, yet none is
    // reported.
    EXPECT_EQ(reports_, 0);
    desktop->destroyWindow(window);
    desktop->destroyWindow(other);
}

// A batch of moves watches the same windows; its end must not blind the watch.
TEST_F(X11WindowWatchTest, KeepsWatchingAWindowAfterABatchOfMovesOnItEnded)
{
    const auto window = desktop->createWindow({.wmClass = "WatchedMove", .pid = 5304, .frame = {100, 100, 400, 300}});
    startCounting();
    X11WindowBackend backend(*connection, &queue_);
    const auto listed = backend.liveWindows(core::BundleIdSet{"WatchedMove"});
    ASSERT_EQ(listed.size(), 1u);
    std::optional<std::int64_t> moved;
    backend.setFramesAsync({{listed[0], Rect{500, 400, 400, 300}}}, [&](const core::MoveReport& report) { moved = report.moved; });
    ASSERT_TRUE(runUntil(queue_, [&] { return moved.has_value(); }));
    // One window was in the batch, so exactly one move is reported.
    EXPECT_EQ(moved, 1);

    EXPECT_TRUE(reportedAfter([&] { setTitle(window, "after the batch"); }));
    desktop->destroyWindow(window);
}

} // namespace
} // namespace vantrel::x11
