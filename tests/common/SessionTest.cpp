/*
 * Checks detectWindowSystem, which picks a window system from four environment strings and a
 * predicate asking whether a bus name is present, together with the support and naming helpers for
 * each window system.
 */
#include "platform/common/Session.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::platform {
namespace {

TEST(SessionTest, TellsTheWindowSystemFromTheEnvironmentAndTheBus)
{
    struct Case {
        const char* name;
        SessionEnvironment environment;
        std::set<std::string> busNames;
        WindowSystem expected;
    };
    // The cases fill the environment with a Wayland display, a session type, a sway socket path
    // and an X display, in that order; a sway socket decides over KWin on the bus, KWin is
    // preferred when both it and GNOME Shell are present, and no hint at all means X11.
    const Case cases[] = {
        {"X11 session", {"", "x11", "", ":0"}, {"org.kde.KWin"}, WindowSystem::x11},
        {"no hint at all", {"", "", "", ""}, {}, WindowSystem::x11},
        {"KWin on Wayland", {"wayland-0", "wayland", "", ":1"}, {"org.kde.KWin"}, WindowSystem::kwin},
        {"session type alone", {"", "wayland", "", ""}, {"org.kde.KWin"}, WindowSystem::kwin},
        {"sway's socket wins", {"wayland-1", "", "/run/user/1/sway-ipc.sock", ""}, {"org.kde.KWin"},
         WindowSystem::sway},
        {"GNOME Shell", {"wayland-0", "wayland", "", ":0"}, {"org.gnome.Shell"}, WindowSystem::gnomeShell},
        {"KWin before GNOME", {"wayland-0", "", "", ""}, {"org.gnome.Shell", "org.kde.KWin"}, WindowSystem::kwin},
        {"an unknown compositor", {"wayland-0", "", "", ":0"}, {}, WindowSystem::otherWayland},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectWindowSystem(c.environment, [&](const std::string& name) { return c.busNames.contains(name); }),
                  c.expected);
    }
    // Without a bus to ask, a Wayland session is one we cannot work with.
    EXPECT_EQ(detectWindowSystem({"wayland-0", "", "", ""}, nullptr), WindowSystem::otherWayland);
}

TEST(SessionTest, SupportsX11KWinGnomeAndSway)
{
    EXPECT_TRUE(isSupported(WindowSystem::x11));
    EXPECT_TRUE(isSupported(WindowSystem::kwin));
    EXPECT_TRUE(isSupported(WindowSystem::sway));
    EXPECT_TRUE(isSupported(WindowSystem::gnomeShell));
    EXPECT_FALSE(isSupported(WindowSystem::otherWayland));
    // The list of supported Wayland desktops is one fixed string in this order.
    EXPECT_EQ(supportedWaylandDesktops(), "KDE Plasma, GNOME, sway");
    EXPECT_EQ(desktopName(WindowSystem::gnomeShell), "GNOME");
}

} // namespace
} // namespace vantrel::platform
