#include "core/windows/DesktopFilter.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/X11WindowBackend.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/x11/SharedDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::x11 {
namespace {

using core::OnScreenWindow;
using core::Rect;
using testing::VirtualDesktop;
using testing::WindowType;

class CurrentDesktopTest : public SharedDesktopTest {
protected:

    // The pids of on-screen windows within [first, last], sorted.
    std::vector<std::int32_t> pidsOnScreen(std::int32_t first, std::int32_t last)
    {
        const auto windows = onScreen_.onScreenWindows();
        EXPECT_TRUE(windows.has_value());
        std::vector<std::int32_t> pids;
        for (const auto& w : windows.value_or(std::vector<OnScreenWindow>{}))
            if (w.pid >= first && w.pid <= last)
                pids.push_back(w.pid);
        std::sort(pids.begin(), pids.end());
        return pids;
    }

    CurrentDesktop onScreen_{*connection};
};

TEST_F(CurrentDesktopTest, ListsTheVisibleNormalWindowsOfTheCurrentDesktop)
{
    const std::uint32_t first = desktop->currentDesktop();
    desktop->createWindows({
        {.pid = 11, .frame = {100, 100, 300, 200}},
        {.pid = 12, .desktop = first + 1},
        {.pid = 13, .desktop = 0xFFFFFFFF},
        {.pid = 14, .hidden = true},
        {.pid = 15, .type = WindowType::dialog},
        {.wmClass = "NoPid"},
    });

    EXPECT_EQ(pidsOnScreen(11, 19), (std::vector<std::int32_t>{11, 13}));

    desktop->setCurrentDesktop(first + 1);
    EXPECT_EQ(pidsOnScreen(11, 19), (std::vector<std::int32_t>{12, 13}));

    desktop->setCurrentDesktop(first);
    EXPECT_EQ(pidsOnScreen(11, 19), (std::vector<std::int32_t>{11, 13}));
}

TEST_F(CurrentDesktopTest, FramesPairExactlyWithTheListedWindows)
{
    desktop->createWindows({
        {.wmClass = "Paired", .pid = 21, .frame = {40, 60, 500, 300}},
        {.wmClass = "Paired", .pid = 22, .frame = {700, 300, 420, 380}, .maximized = true},
        {.wmClass = "Paired", .pid = 23, .desktop = desktop->currentDesktop() + 2},
    });
    X11WindowBackend backend(*connection);
    const auto listed = backend.liveWindows(core::BundleIdSet{"Paired"});
    ASSERT_EQ(listed.size(), 3u);
    const auto windows = onScreen_.onScreenWindows();
    ASSERT_TRUE(windows.has_value());

    // Exact equality, not just within the engine's tolerance.
    for (const auto& w : listed) {
        SCOPED_TRACE(w.id);
        const bool visible = w.pid() != 23;
        EXPECT_EQ(core::DesktopFilter::isOnCurrentDesktop(w, *windows, 0.0), visible);
    }
}

// What is on screen is what is viewable now on a desktop shown now: a window the user sent to
// another desktop is not; a visible window of a workspace shown on a second monitor is (i3 names
// only the focused workspace _NET_CURRENT_DESKTOP, and gives each monitor's workspaces their
// monitor's viewport); a window another desktop keeps mapped on the same viewport is not (KWin
// keeps them mapped while compositing).
TEST_F(CurrentDesktopTest, OnScreenIsWhatIsViewableNowOnADesktopShownNow)
{
    const std::uint32_t current = desktop->currentDesktop();
    ASSERT_LE(current + 2, 3u);
    const auto ws = desktop->createWindows({
        {.pid = 31, .frame = {100, 100, 300, 200}},
        {.pid = 32, .frame = {1000, 100, 300, 200}},
        {.pid = 33, .frame = {500, 500, 300, 200}},
        {.pid = 34, .frame = {900, 600, 300, 200}},
    });
    std::vector<std::uint32_t> viewports(8, 0);
    viewports[2 * (current + 2)] = 960; // a second monitor's workspace
    const auto before = desktop->writeDesktopViewports(viewports);
    desktop->writeDesktopProperty(ws[1], current + 2);
    desktop->writeDesktopProperty(ws[2], current + 1);
    desktop->sendToDesktop(ws[3], current + 1);
    ASSERT_TRUE(desktop->isViewable(ws[1]));
    ASSERT_TRUE(desktop->isViewable(ws[2]));

    EXPECT_EQ(pidsOnScreen(31, 39), (std::vector<std::int32_t>{31, 32}));

    // Without viewports nothing but the current desktop is known to be shown.
    desktop->writeDesktopViewports({});
    EXPECT_EQ(pidsOnScreen(31, 39), (std::vector<std::int32_t>{31}));
    desktop->writeDesktopViewports(before);
}

// One reading of the window list serves a listing and the on-screen list.
TEST_F(CurrentDesktopTest, ASnapshotListsAndTellsWhatIsOnScreenInOneReading)
{
    const std::uint32_t current = desktop->currentDesktop();
    const auto ws = desktop->createWindows({
        {.wmClass = "Snap", .pid = 41, .frame = {100, 100, 300, 200}},
        {.wmClass = "Snap", .pid = 42, .frame = {500, 100, 300, 200}},
    });
    desktop->sendToDesktop(ws[1], current + 1);
    X11WindowBackend backend(*connection);

    const auto before = connection->roundTrips();
    const auto snapshot = backend.snapshot();
    EXPECT_LE(connection->roundTrips() - before, 4u);

    std::vector<std::int32_t> listed, shown;
    for (const auto& w : snapshot.windows)
        if (w.bundleID == "Snap")
            listed.push_back(*w.pid());
    for (const auto& w : snapshot.onScreen)
        if (w.pid == 41 || w.pid == 42)
            shown.push_back(w.pid);
    EXPECT_EQ(listed, (std::vector<std::int32_t>{41, 42}));
    EXPECT_EQ(shown, (std::vector<std::int32_t>{41}));
    EXPECT_EQ(snapshot.windows, backend.liveWindows());
    EXPECT_EQ(snapshot.onScreen, onScreen_.onScreenWindows());
}

// A save or an apply pairs its (filtered) listing with the on-screen list of the same reading,
// handed over once and never after the windows were moved.
TEST_F(CurrentDesktopTest, AListingHandsOverItsOnScreenListOnce)
{
    const std::uint32_t current = desktop->currentDesktop();
    const auto ws = desktop->createWindows({
        {.wmClass = "Once", .pid = 43, .frame = {100, 100, 300, 200}},
        {.wmClass = "Other", .pid = 44, .frame = {500, 100, 300, 200}},
    });
    desktop->sendToDesktop(ws[1], current + 1);
    X11WindowBackend backend(*connection);
    EXPECT_FALSE(backend.takeOnScreenOfLatestListing().has_value());

    const auto before = connection->roundTrips();
    const auto listed = backend.liveWindows(core::BundleIdSet{"Once"});
    const auto handed = backend.takeOnScreenOfLatestListing();
    EXPECT_LE(connection->roundTrips() - before, 2u);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_TRUE(handed.has_value());
    // Not narrowed by the listing's filter: the window of another application on screen is there.
    EXPECT_EQ(*handed, onScreen_.onScreenWindows());
    EXPECT_FALSE(backend.takeOnScreenOfLatestListing().has_value());

    backend.liveWindows(core::BundleIdSet{"Once"});
    backend.setFrames({{listed.front(), {120, 120, 300, 200}}});
    EXPECT_FALSE(backend.takeOnScreenOfLatestListing().has_value());
}

TEST_F(CurrentDesktopTest, GivesNothingWithoutADisplay)
{
    Connection nowhere(":65001");
    EXPECT_FALSE(CurrentDesktop(nowhere).onScreenWindows().has_value());
}

} // namespace
} // namespace vantrel::x11
