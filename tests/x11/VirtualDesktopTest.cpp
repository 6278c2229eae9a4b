/*
 * Checks the virtual desktop fixture that the X11 suites rely on: window frames, moving, maximized
 * and hidden states, desktops, client list and xrandr.
 */
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

namespace vantrel::testing {
namespace {

// The fixture itself: what the other tests take for granted.
TEST(VirtualDesktopTest, CreatesWindowsAtTheirFramesAndMovesThem)
{
    // This test has its own instance rather than the shared one, so setting the desktop here
    // leaves other suites alone.
    VirtualDesktop desktop;
    EXPECT_FALSE(desktop.displayName().empty());
    const auto w = desktop.createWindow({.wmClass = "Editor", .pid = 4242, .title = "notes", .frame = {50, 60, 500, 400}});
    EXPECT_EQ(desktop.frameOf(w), (core::Rect{50, 60, 500, 400}));
    EXPECT_TRUE(desktop.moveTo(w, {300, 200, 640, 480}));
    EXPECT_EQ(desktop.frameOf(w), (core::Rect{300, 200, 640, 480}));

    const auto max = desktop.createWindow({.pid = 1, .maximized = true});
    EXPECT_TRUE(desktop.isMaximized(max));
    const auto hidden = desktop.createWindow({.pid = 2, .hidden = true});
    EXPECT_TRUE(desktop.isHidden(hidden));
    const auto away = desktop.createWindow({.pid = 3, .desktop = 2});
    EXPECT_EQ(desktop.desktopOf(away), 2u);
    desktop.setCurrentDesktop(1);
    EXPECT_EQ(desktop.currentDesktop(), 1u);
    desktop.destroyWindow(w);
    // Four windows were created and one destroyed. The hidden window and the one on another
    // desktop still count.
    EXPECT_EQ(desktop.clientList().size(), 3u);
    std::string out;
    // runXrandr returns the exit status and fills out. Xvfb reports a single monitor.
    EXPECT_EQ(desktop.runXrandr({"--listactivemonitors"}, &out), 0);
    EXPECT_NE(out.find("Monitors: 1"), std::string::npos) << out;
}

} // namespace
} // namespace vantrel::testing
