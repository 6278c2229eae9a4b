#include "core/engine/WindowEngine.h"
#include "platform/x11/Backends.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CurrentDesktop.h"
#include "platform/x11/X11WindowBackend.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/x11/SharedDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include <sys/socket.h>

namespace vantrel::x11 {
namespace {

using core::LiveWindow;
using core::Rect;
using core::WindowMove;
using testing::TitleKind;
using testing::VirtualDesktop;
using testing::WindowType;

// One desktop for the whole suite: every test uses its own pids and classes, so they do not see
// each other's windows.
class X11WindowBackendTest : public SharedDesktopTest {
protected:
    static void SetUpTestSuite()
    {
        dataHome = std::filesystem::temp_directory_path() / ("vantrel-x11-data-" + std::to_string(getpid()));
        std::filesystem::create_directories(dataHome / "applications");
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("XDG_DATA_DIRS", (dataHome / "none").c_str(), 1);
        SharedDesktopTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        SharedDesktopTest::TearDownTestSuite();
        std::filesystem::remove_all(dataHome);
    }

    std::vector<LiveWindow> list(const std::string& bundleID)
    {
        return backend_.liveWindows(core::BundleIdSet{bundleID});
    }

    static inline std::filesystem::path dataHome;
    X11WindowBackend backend_{*connection};
};

std::vector<std::string> idsOf(const std::vector<LiveWindow>& windows)
{
    std::vector<std::string> ids;
    for (const auto& w : windows)
        ids.push_back(w.id);
    return ids;
}

TEST_F(X11WindowBackendTest, PermissionIsReadyWithAnEwmhWindowManager)
{
    EXPECT_EQ(backend_.permission(false), core::PermissionState::ready);
    EXPECT_EQ(backend_.permission(true), core::PermissionState::ready);
}

TEST_F(X11WindowBackendTest, PermissionIsMissingWithoutADisplay)
{
    Connection nowhere(":65000");
    X11WindowBackend unreachable(nowhere);
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_EQ(unreachable.permission(true), core::PermissionState::needsAccessibility);
    EXPECT_TRUE(unreachable.liveWindows().empty());
    EXPECT_EQ(unreachable.setFrames({{{"1:0", "A", "A", "", {}}, {0, 0, 10, 10}}}).moved, 0);
}

TEST_F(X11WindowBackendTest, ListsApplicationsInOrderOfTheirFirstWindowCountingSkippedWindows)
{
    // Client list order: 201 dialog, 202 normal, 201 normal, 201 hidden, 201 class-less,
    // 201 utility, 201 untyped transient, 201 untyped, 202 normal.
    const auto anchor = desktop->createWindow({.wmClass = "OrderTwo", .pid = 299, .frame = {0, 0, 200, 150}});
    desktop->createWindows({
        {.wmClass = "OrderOne", .pid = 201, .title = "dialog", .type = WindowType::dialog},
        {.wmClass = "OrderTwo", .pid = 202, .title = "two-a", .frame = {300, 100, 300, 200}},
        {.wmClass = "OrderOne", .pid = 201, .title = "one-a", .frame = {100, 200, 300, 200}},
        {.wmClass = "OrderOne", .pid = 201, .title = "hidden", .hidden = true},
        {.wmClass = "", .pid = 201, .title = "no class"},
        {.wmClass = "OrderOne", .pid = 201, .title = "utility", .type = WindowType::utility},
        {.wmClass = "OrderOne", .pid = 201, .title = "transient", .type = WindowType::untyped, .transientFor = anchor},
        {.wmClass = "OrderOne", .pid = 201, .title = "untyped", .type = WindowType::untyped},
        {.wmClass = "OrderTwo", .pid = 202, .title = "two-b"},
    });

    const auto windows = backend_.liveWindows(core::BundleIdSet{"OrderOne", "OrderTwo"});
    std::vector<std::string> titles;
    for (const auto& w : windows)
        titles.push_back(w.title);
    EXPECT_EQ(idsOf(windows), (std::vector<std::string>{"299:0", "201:1", "201:6", "202:0", "202:1"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"", "one-a", "untyped", "two-a", "two-b"}));
    EXPECT_EQ(windows[1].pid(), 201);
    EXPECT_EQ(windows[1].bundleID, "OrderOne");
}

TEST_F(X11WindowBackendTest, FiltersByBundleIdentifier)
{
    desktop->createWindows({{.wmClass = "FilterA", .pid = 211}, {.wmClass = "FilterB", .pid = 212}});
    const auto onlyB = list("FilterB");
    ASSERT_EQ(onlyB.size(), 1u);
    EXPECT_EQ(onlyB[0].id, "212:0");
    EXPECT_TRUE(backend_.liveWindows(core::BundleIdSet{}).empty());
    // Everything: at least these two, and never this test process's own windows.
    const auto all = backend_.liveWindows();
    EXPECT_GE(all.size(), 2u);
}

TEST_F(X11WindowBackendTest, WindowsWithoutPidAreGroupedByTheirClient)
{
    desktop->createWindows({
        {.wmClass = "Pidless", .title = "c7-a", .client = 7},
        {.wmClass = "Pidless", .title = "c8-a", .client = 8},
        {.wmClass = "Pidless", .title = "c7-b", .client = 7},
    });
    const auto windows = list("Pidless");
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].title, "c7-a");
    EXPECT_EQ(windows[1].title, "c7-b");
    EXPECT_EQ(windows[2].title, "c8-a");
    const std::string client7 = windows[0].id.substr(0, windows[0].id.find(':'));
    EXPECT_EQ(windows[0].id, client7 + ":0");
    EXPECT_EQ(windows[1].id, client7 + ":1");
    EXPECT_NE(windows[2].id, client7 + ":0");
    EXPECT_TRUE(windows[2].id.ends_with(":0"));
    for (const auto& w : windows)
        EXPECT_FALSE(w.pid().has_value()) << w.id;
}

TEST_F(X11WindowBackendTest, ReadsTitlesInEveryEncoding)
{
    struct Case {
        std::string title;
        TitleKind kind;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"日本語のメモ — 編集", TitleKind::netWmName, "日本語のメモ — 編集"},
        {"Café crème", TitleKind::wmNameLatin1, "Café crème"},
        {"xterm: Résumé", TitleKind::wmNameCompoundText, "xterm: Résumé"},
        // What xterm sets for a Japanese title: JIS X 0208 designated to the right half.
        {"\x1B$)B\xA5\xD9\xA1\xBC\xA5\xBF", TitleKind::wmNameCompoundTextBytes, "ベータ"},
        {"x \x1B$(B\x46\x7C\x4B\x5C\x1B(B y", TitleKind::wmNameCompoundTextBytes, "x 日本 y"},
        {"\x1B$)A\xC4\xE3\xBA\xC3!", TitleKind::wmNameCompoundTextBytes, "你好!"},
        {"\x1B$)C\xC7\xD1\xB1\xDB", TitleKind::wmNameCompoundTextBytes, "한글"},
        {"a \x1B%G\xE6\x97\xA5\xE6\x9C\xAC\x1B%@ b", TitleKind::wmNameCompoundTextBytes, "a 日本 b"},
        {"", TitleKind::none, ""},
    };
    std::int32_t pid = 220;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        desktop->createWindow({.wmClass = "Titles", .pid = pid, .title = c.title, .titleKind = c.kind});
        const auto windows = backend_.liveWindows(core::BundleIdSet{"Titles"});
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [&](const LiveWindow& w) { return w.pid() == pid; });
        ASSERT_NE(it, windows.end());
        EXPECT_EQ(it->title, c.expected);
        ++pid;
    }
}

TEST_F(X11WindowBackendTest, TakesApplicationIdAndNameFromTheDesktopEntry)
{
    std::ofstream(dataHome / "applications" / "org.example.Notes.desktop")
        << "[Desktop Entry]\nType=Application\nName=Notes\nName[ja]=メモ帳\nExec=notes\n";
    std::ofstream(dataHome / "applications" / "org.kde.sketch.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sketch\n";
    std::ofstream(dataHome / "applications" / "painter.desktop")
        << "[Desktop Entry]\nType=Application\nName=Painter Pro\n";
    std::ofstream(dataHome / "applications" / "other.desktop")
        << "[Desktop Entry]\nType=Application\nName=Started Class\nStartupWMClass=StartedByClass\n";

    const char* savedLocale = std::getenv("LC_ALL");
    const std::string saved = savedLocale ? savedLocale : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    desktop->createWindows({
        {.wmClass = "notes-bin", .pid = 231, .gtkApplicationId = "org.example.Notes"},
        {.wmClass = "sketch", .pid = 232, .kdeDesktopFile = "org.kde.sketch"},
        {.wmClass = "Painter", .pid = 233},
        {.wmClass = "StartedByClass", .pid = 234},
        {.wmClass = "NoEntryHere", .pid = 235},
    });
    // Names come with an unfiltered listing (a filtered one serves an apply, which needs none).
    const core::BundleIdSet named{"org.example.Notes", "org.kde.sketch", "Painter", "StartedByClass", "NoEntryHere",
                                  "../secret/x"};
    const auto listNamed = [&] {
        std::vector<LiveWindow> windows = backend_.liveWindows();
        std::erase_if(windows, [&](const LiveWindow& w) { return !named.count(w.bundleID); });
        return windows;
    };
    const auto windows = listNamed();
    if (savedLocale)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");

    ASSERT_EQ(windows.size(), 5u);
    // An id that would lead out of the applications folders names no file.
    std::filesystem::create_directories(dataHome / "secret");
    std::ofstream(dataHome / "secret" / "x.desktop") << "[Desktop Entry]\nName=Leaked\n";
    desktop->createWindow({.wmClass = "Plain", .pid = 236, .gtkApplicationId = "../secret/x"});
    const auto escaping = listNamed();
    ASSERT_EQ(escaping.size(), 6u);
    EXPECT_EQ(escaping.back().appName, "Plain");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"org.example.Notes", "メモ帳"}, {"org.kde.sketch", "Sketch"}, {"Painter", "Painter Pro"},
        {"StartedByClass", "Started Class"}, {"NoEntryHere", "NoEntryHere"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(windows[i].bundleID, expected[i].first);
        EXPECT_EQ(windows[i].appName, expected[i].second);
    }
}

TEST_F(X11WindowBackendTest, FramesIncludeTheDecorations)
{
    const auto w = desktop->createWindow({.wmClass = "Framed", .pid = 241, .frame = {120, 140, 500, 360}});
    const auto windows = list("Framed");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].frame, (Rect{120, 140, 500, 360}));
    EXPECT_EQ(desktop->frameOf(w), windows[0].frame);
}

TEST_F(X11WindowBackendTest, MovesWindowsExactlyAndAListingRightAfterSeesThem)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "Mover", .pid = 251, .frame = {10, 10, 300, 200}},
        {.wmClass = "Mover", .pid = 251, .frame = {50, 50, 320, 240}},
        {.wmClass = "Mover", .pid = 252, .frame = {90, 90, 400, 300}},
    });
    const auto windows = list("Mover");
    ASSERT_EQ(windows.size(), 3u);
    const std::vector<Rect> targets = {{700, 80, 640, 480}, {1000, 500, 333, 277}, {-20, 600, 500, 400}};
    std::vector<WindowMove> moves;
    for (std::size_t i = 0; i < windows.size(); ++i)
        moves.push_back({windows[i], targets[i]});

    EXPECT_EQ(backend_.setFrames(moves).moved, 3);

    const auto after = list("Mover");
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].id, windows[i].id);
        EXPECT_EQ(after[i].frame, targets[i]);
        EXPECT_EQ(desktop->frameOf(ws[i]), targets[i]);
    }
    EXPECT_EQ(backend_.setFrames({}).moved, 0);
}

TEST_F(X11WindowBackendTest, UnmaximizesAWindowToMoveIt)
{
    const auto w = desktop->createWindow({.wmClass = "Maximized", .pid = 261, .maximized = true});
    ASSERT_TRUE(desktop->isMaximized(w));
    const auto windows = list("Maximized");
    ASSERT_EQ(windows.size(), 1u);
    const Rect target{200, 150, 700, 500};

    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);

    EXPECT_FALSE(desktop->isMaximized(w));
    EXPECT_EQ(desktop->frameOf(w), target);
    EXPECT_EQ(list("Maximized").at(0).frame, target);
}

TEST_F(X11WindowBackendTest, BringsAWindowOfAnotherDesktopToTheCurrentOne)
{
    const std::uint32_t current = desktop->currentDesktop();
    const auto w = desktop->createWindow({.wmClass = "Elsewhere", .pid = 271, .frame = {100, 100, 400, 300},
                                          .desktop = current + 2});
    const auto windows = list("Elsewhere");
    ASSERT_EQ(windows.size(), 1u) << "windows of other desktops are listed";
    const Rect target{400, 300, 500, 350};

    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);

    EXPECT_EQ(desktop->desktopOf(w), current);
    EXPECT_EQ(desktop->frameOf(w), target);
    EXPECT_EQ(list("Elsewhere").at(0).frame, target);
}

TEST_F(X11WindowBackendTest, MovesOnlyWindowsOfTheLatestListing)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "Stale", .pid = 281, .frame = {100, 100, 300, 200}},
        {.wmClass = "Fresh", .pid = 282, .frame = {500, 100, 300, 200}},
    });
    const auto stale = list("Stale");
    const auto fresh = list("Fresh"); // replaces the listing that held the Stale window
    ASSERT_EQ(stale.size(), 1u);
    ASSERT_EQ(fresh.size(), 1u);

    EXPECT_EQ(backend_.setFrames({{stale[0], {0, 0, 300, 200}}, {fresh[0], {600, 400, 300, 200}}}).moved, 1);
    EXPECT_EQ(desktop->frameOf(ws[0]), (Rect{100, 100, 300, 200}));
    EXPECT_EQ(desktop->frameOf(ws[1]), (Rect{600, 400, 300, 200}));

    // A made-up id is skipped as well, and so is a target that is not a number.
    EXPECT_EQ(backend_.setFrames({{{"282:9", "Fresh", "Fresh", "", {}}, {0, 0, 10, 10}}}).moved, 0);
    EXPECT_EQ(backend_.setFrames({{fresh[0], {std::nan(""), 0, 300, 200}}}).moved, 0);
    EXPECT_EQ(desktop->frameOf(ws[1]), (Rect{600, 400, 300, 200}));
}

TEST_F(X11WindowBackendTest, DoesNotCountAWindowThatWasDestroyed)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "Vanishing", .pid = 291, .frame = {100, 100, 300, 200}},
        {.wmClass = "Vanishing", .pid = 291, .frame = {500, 100, 300, 200}},
    });
    const auto windows = list("Vanishing");
    ASSERT_EQ(windows.size(), 2u);
    desktop->destroyWindow(ws[0]);

    EXPECT_EQ(backend_.setFrames({{windows[0], {0, 0, 300, 200}}, {windows[1], {700, 500, 300, 200}}}).moved, 1);
    EXPECT_EQ(desktop->frameOf(ws[1]), (Rect{700, 500, 300, 200}));
    EXPECT_TRUE(connection->isOpen());
    EXPECT_EQ(list("Vanishing").size(), 1u);
}

TEST_F(X11WindowBackendTest, AListingCostsTheSameFewRoundTripsForManyWindows)
{
    std::vector<testing::WindowSpec> specs;
    for (int i = 0; i < 40; ++i)
        specs.push_back({.wmClass = "Many", .pid = 300 + i % 10, .title = "window " + std::to_string(i),
                         .frame = {10.0 * i, 5.0 * i, 300, 200}});
    desktop->createWindows(specs);

    const auto before = connection->roundTrips();
    const auto windows = list("Many");
    const auto cost = connection->roundTrips() - before;
    EXPECT_EQ(windows.size(), 40u);
    EXPECT_LE(cost, 4u) << "round trips of one listing";
}

TEST_F(X11WindowBackendTest, MakeDefaultGivesTheX11Backend)
{
    const auto made = Backends::makeDefault(*connection);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<X11WindowBackend*>(made.get()), nullptr);
    EXPECT_EQ(made->permission(false), core::PermissionState::ready);
}

// A display whose window manager quit: its root properties are still there, but nobody manages
// the windows, so nothing can be moved.
TEST(X11WindowBackendWithoutWindowManagerTest, PermissionIsMissing)
{
    VirtualDesktop desktop;
    Connection connection(desktop.displayName());
    X11WindowBackend backend(connection);
    ASSERT_EQ(backend.permission(false), core::PermissionState::ready);
    desktop.stopWindowManager();
    EXPECT_EQ(backend.permission(false), core::PermissionState::needsAccessibility);
}

} // namespace
} // namespace vantrel::x11

namespace vantrel::x11 {
namespace {

// A real client: xterm sets only a Latin-1 WM_NAME, no window type, and resizes in character
// steps, so a move lands on its target position with the size rounded to the grid.
TEST_F(X11WindowBackendTest, ReadsAndMovesARealXterm)
{
    const int pid = desktop->launch({"env", "LC_ALL=C.UTF-8", "xterm", "-T", "Résumé ü", "-geometry", "80x24+50+60"});
    std::vector<LiveWindow> windows;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
        windows = list("XTerm");
        return windows.size() == 1 && windows[0].frame.x == 50 && windows[0].frame.y == 60;
    }, std::chrono::seconds(10))) << "xterm did not come up at its position";
    EXPECT_EQ(windows[0].pid(), pid);
    EXPECT_EQ(windows[0].title, "Résumé ü");

    const Rect target{400, 300, 703, 409};
    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);
    const auto after = list("XTerm");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].frame.x, target.x);
    EXPECT_EQ(after[0].frame.y, target.y);
    EXPECT_LE(after[0].frame.width, target.width);
    EXPECT_GT(after[0].frame.width, target.width - 6);
    EXPECT_LE(after[0].frame.height, target.height);
    EXPECT_GT(after[0].frame.height, target.height - 13);

    // Sizes read from the real window round-trip exactly.
    const Rect back{120, 90, after[0].frame.width, after[0].frame.height};
    EXPECT_EQ(backend_.setFrames({{after[0], back}}).moved, 1);
    EXPECT_EQ(list("XTerm").at(0).frame, back);
}

} // namespace
} // namespace vantrel::x11

namespace vantrel::x11 {
namespace {

// The workspace of one window of `bundle` at `frame` on the whole Xvfb screen.
core::Workspace layoutOf(const std::string& bundle, const Rect& frame)
{
    core::Workspace workspace;
    workspace.name = bundle;
    workspace.windows.push_back({bundle, bundle, "", "screen", frame});
    return workspace;
}

std::vector<core::DisplayInfo> wholeScreen()
{
    return {{"screen", {0, 0, 1920, 1080}, true, "screen"}};
}

// Several window managers mark every window of another desktop with the ICCCM Iconic state and no
// _NET_WM_STATE_HIDDEN. Such a window is not minimised: it is listed, and an apply across desktops
// gathers it. The window is sent away after it was mapped, as a user does.
TEST_F(X11WindowBackendTest, ListsAndGathersAWindowTheUserSentToAnotherDesktop)
{
    const std::uint32_t current = desktop->currentDesktop();
    const auto w = desktop->createWindow({.wmClass = "SentAway", .pid = 401, .frame = {100, 100, 400, 300}});
    desktop->sendToDesktop(w, current + 1);
    ASSERT_FALSE(desktop->isViewable(w));
    ASSERT_FALSE(desktop->isHidden(w));

    ASSERT_EQ(list("SentAway").size(), 1u) << "a window of another desktop is not minimised";

    CurrentDesktop onScreen(*connection);
    const Rect target{300, 200, 500, 400};
    const auto moved = core::WindowEngine::apply(layoutOf("SentAway", target), backend_,
                                                 core::DesktopScope::acrossDesktops,
                                                 [&] { return onScreen.onScreenWindows(); }, wholeScreen);
    EXPECT_EQ(moved.moved, 1);
    EXPECT_EQ(moved.notPlaced, 0);
    EXPECT_EQ(desktop->desktopOf(w), current);
    EXPECT_TRUE(desktop->isViewable(w));
    EXPECT_EQ(desktop->frameOf(w), target);
}

// i3 shows one workspace per monitor: a window of the workspace on the other monitor is moved where
// it is, not pulled onto the focused workspace.
TEST_F(X11WindowBackendTest, LeavesAWindowOfAWorkspaceShownOnAnotherMonitorOnItsWorkspace)
{
    const std::uint32_t current = desktop->currentDesktop();
    const auto w = desktop->createWindow({.wmClass = "OtherMonitor", .pid = 405, .frame = {1000, 100, 400, 300}});
    std::vector<std::uint32_t> viewports(8, 0);
    viewports[2 * (current + 2)] = 960;
    const auto before = desktop->writeDesktopViewports(viewports);
    desktop->writeDesktopProperty(w, current + 2);
    const auto windows = list("OtherMonitor");
    ASSERT_EQ(windows.size(), 1u);
    const Rect target{1100, 200, 500, 350};

    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);
    EXPECT_EQ(desktop->desktopOf(w), current + 2);
    EXPECT_EQ(desktop->frameOf(w), target);
    desktop->writeDesktopViewports(before);
}

// Window managers ignore moves of a fullscreen window; it is released first, like a maximised one.
TEST_F(X11WindowBackendTest, ReleasesAFullscreenWindowToMoveIt)
{
    const auto w = desktop->createWindow({.wmClass = "Fullscreen", .pid = 411, .frame = {100, 100, 400, 300}});
    desktop->makeFullscreen(w);
    const auto windows = list("Fullscreen");
    ASSERT_EQ(windows.size(), 1u);
    const Rect target{250, 150, 600, 450};

    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);

    EXPECT_FALSE(desktop->isFullscreen(w));
    EXPECT_EQ(desktop->frameOf(w), target);
    EXPECT_EQ(list("Fullscreen").at(0).frame, target);
}

// The moves start from where the listing saw the windows: a window the user moved or made
// fullscreen in between still lands, and counts.
TEST_F(X11WindowBackendTest, MovesWindowsThatChangedSinceTheListing)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "Changed", .pid = 415, .frame = {100, 100, 400, 300}},
        {.wmClass = "Changed", .pid = 415, .frame = {150, 150, 400, 300}},
    });
    const auto windows = list("Changed");
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(desktop->moveTo(ws[0], {600, 500, 420, 310}));
    desktop->makeFullscreen(ws[1]);
    const std::vector<Rect> targets = {{300, 200, 500, 350}, {700, 120, 450, 320}};

    EXPECT_EQ(backend_.setFrames({{windows[0], targets[0]}, {windows[1], targets[1]}}).moved, 2);

    EXPECT_FALSE(desktop->isFullscreen(ws[1]));
    for (std::size_t i = 0; i < ws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(desktop->frameOf(ws[i]), targets[i]);
    }
}

// A window counts as moved when its frame really changed, also when the manager held part of the
// move (a minimum size); it counts as not placed when it does not stand at its target, and a window
// closed since the listing counts as not placed too. A window asked to stay where it is counts as
// neither.
TEST_F(X11WindowBackendTest, ReportsWindowsMovedAndWindowsNotPlaced)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "Honest", .pid = 421, .title = "free", .frame = {100, 100, 400, 300}},
        {.wmClass = "Honest", .pid = 422, .title = "in place", .frame = {600, 100, 400, 300}},
        {.wmClass = "Honest", .pid = 423, .title = "minimum size", .frame = {100, 500, 400, 300}, .fixedSize = true},
        {.wmClass = "Honest", .pid = 424, .title = "closed", .frame = {900, 500, 400, 300}},
    });
    const auto windows = list("Honest");
    ASSERT_EQ(windows.size(), 4u);
    desktop->destroyWindow(ws[3]);
    const Rect free{150, 120, 420, 320};
    const Rect inPlace = windows[1].frame;
    const Rect shrunk{200, 520, 200, 150}; // the manager keeps the minimum size

    const core::MoveReport report = backend_.setFrames(
        {{windows[0], free}, {windows[1], inPlace}, {windows[2], shrunk}, {windows[3], {0, 0, 300, 200}}});
    EXPECT_EQ(report.moved, 2);
    EXPECT_EQ(report.notPlaced, 2);
    EXPECT_FALSE(report.windowSystemLost);
    EXPECT_EQ(desktop->frameOf(ws[0]), free);
    EXPECT_EQ(desktop->frameOf(ws[1]), inPlace);
    const auto held = desktop->frameOf(ws[2]);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->x, shrunk.x);
    EXPECT_EQ(held->width, 400);
}

// The X server ends (or the connection breaks) while the moves are under way: the report says so,
// and the windows not placed by then count as not placed.
TEST_F(X11WindowBackendTest, ReportsAConnectionLostDuringTheMoves)
{
    desktop->createWindows({
        {.wmClass = "Lost", .pid = 425, .frame = {100, 100, 400, 300}},
        {.wmClass = "Lost", .pid = 426, .frame = {600, 100, 400, 300}},
    });
    fakes::ManualMainQueue queue;
    Connection own(desktop->displayName());
    X11WindowBackend backend(own, &queue);
    const auto windows = backend.liveWindows(core::BundleIdSet{"Lost"});
    ASSERT_EQ(windows.size(), 2u);

    std::optional<core::MoveReport> report;
    backend.setFramesAsync({{windows[0], {200, 200, 300, 200}}, {windows[1], {700, 300, 300, 200}}},
                           [&](const core::MoveReport& r) { report = r; });
    std::signal(SIGPIPE, SIG_IGN); // writing to the closed socket must fail, not end the test
    ::shutdown(xcb_get_file_descriptor(own.raw()), SHUT_RDWR); // as when the server goes away
    // The event loop, on the real clock, for as long as the batch may take at most.
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!report && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        own.waitForEvent(10);
        const auto now = std::chrono::steady_clock::now();
        queue.advance(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->windowSystemLost);
    EXPECT_EQ(report->notPlaced, 2);

    // Later batches on the broken connection report the loss at once.
    EXPECT_TRUE(backend.setFrames({{windows[0], {0, 0, 300, 200}}}).windowSystemLost);
}

// GTK header-bar windows change _GTK_FRAME_EXTENTS in steps after leaving the maximised state
// (0, then 21, then 61). The move follows them and places the window against the final ones, in
// one call.
TEST_F(X11WindowBackendTest, PlacesAWindowAgainstShadowsThatGrowInStepsAfterUnmaximizing)
{
    const int pid = desktop->launch({VANTREL_STEPPING_CLIENT, "Stepping", "100", "100", "500", "400"});
    std::vector<LiveWindow> windows;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
        windows = list("Stepping");
        return windows.size() == 1 && windows[0].frame.width == 1920;
    }, std::chrono::seconds(10))) << "the stepping client did not come up maximised";
    ASSERT_EQ(windows[0].pid(), pid);
    const Rect target{300, 200, 700, 500};

    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);

    EXPECT_EQ(list("Stepping").at(0).frame, target);
}

// On a busy machine a window can take longer to settle than the batch's own time. While the
// window keeps changing (here its shadows grow every 100 ms for 1.2 s after the release, past the
// 1.02 s a batch of one released window takes on its own), the batch follows it and counts it
// once it stands at its target.
TEST_F(X11WindowBackendTest, FollowsAWindowThatKeepsSettlingPastTheBatchsOwnTime)
{
    std::string steps;
    for (int i = 1; i <= 12; ++i)
        steps += (i > 1 ? "," : "") + std::to_string(i * 100) + ":" + std::to_string(i * 5);
    const int pid = desktop->launch({VANTREL_STEPPING_CLIENT, "Slow", "100", "100", "500", "400", steps});
    std::vector<LiveWindow> windows;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
        windows = list("Slow");
        return windows.size() == 1 && windows[0].frame.width == 1920;
    }, std::chrono::seconds(10))) << "the stepping client did not come up maximised";
    ASSERT_EQ(windows[0].pid(), pid);
    const Rect target{300, 200, 700, 500};

    EXPECT_EQ(backend_.setFrames({{windows[0], target}}).moved, 1);

    EXPECT_EQ(list("Slow").at(0).frame, target);
}

// The client's own X border is part of the frame the user sees (i3 keeps the 1-point border of
// Xt clients), both when reading a frame and when asking for one.
TEST(ClientWindowsGeometry, CountsTheClientsOwnBorderInTheFrame)
{
    const Extents decorations{2, 2, 20, 2};
    const Extents none{};
    struct Case {
        std::string label;
        double border;
        Extents shadows;
    };
    const std::vector<Case> cases = {
        {"no border", 0, none},
        {"1-point border", 1, none},
        {"border and shadows", 3, {10, 10, 8, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Rect client = clientWithBorder(100, 80, 300, 200, c.border);
        EXPECT_EQ(client, (Rect{100 - c.border, 80 - c.border, 300 + 2 * c.border, 200 + 2 * c.border}));
        const Rect frame = outerFrame(client, decorations, c.shadows);
        const Rect request = moveRequestGeometry(frame, decorations, c.shadows, c.border);
        // NorthWest gravity: x, y are the outer corner of the manager's frame; the size is the
        // client's without its border.
        EXPECT_EQ(request.x, client.x - decorations.left);
        EXPECT_EQ(request.y, client.y - decorations.top);
        EXPECT_EQ(request.width, 300);
        EXPECT_EQ(request.height, 200);
    }
}

TEST(ClientWindowsGeometry, LandsWithinTheClientsOwnSizeSteps)
{
    const Rect target{100, 100, 703, 409};
    EXPECT_TRUE(landed(target, target, {}));
    EXPECT_TRUE(landed({100, 100, 700, 400}, target, {6, 13}));
    EXPECT_FALSE(landed({100, 100, 697, 409}, target, {6, 13}));
    EXPECT_FALSE(landed({101, 100, 703, 409}, target, {6, 13}));
    EXPECT_FALSE(landed({100, 100, 702, 409}, target, {}));
}

} // namespace
} // namespace vantrel::x11

namespace vantrel::x11 {
namespace {

// The tray application's path: the moves are carried out from the event loop, and the call
// returns before the window manager has done anything.
class X11WindowBackendAsyncTest : public SharedDesktopTest {
protected:
    bool runUntil(const std::function<bool()>& condition)
    {
        return SharedDesktopTest::runUntil(queue_, condition);
    }

    fakes::ManualMainQueue queue_;
    X11WindowBackend backend_{*connection, &queue_};
};

TEST_F(X11WindowBackendAsyncTest, ReportsTheCountFromTheEventLoopOnceTheWindowsSettled)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "Async", .pid = 431, .frame = {100, 100, 400, 300}},
        {.wmClass = "Async", .pid = 432, .frame = {600, 100, 400, 300}, .maximized = true},
    });
    const auto windows = backend_.liveWindows(core::BundleIdSet{"Async"});
    ASSERT_EQ(windows.size(), 2u);
    const Rect first{200, 300, 500, 350};
    const Rect second{800, 400, 450, 300};

    std::optional<std::int64_t> moved;
    backend_.setFramesAsync({{windows[0], first}, {windows[1], second}}, [&](const core::MoveReport& report) { moved = report.moved; });
    EXPECT_FALSE(moved.has_value()) << "the call must not wait for the window manager";

    ASSERT_TRUE(runUntil([&] { return moved.has_value(); }));
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(desktop->frameOf(ws[0]), first);
    EXPECT_EQ(desktop->frameOf(ws[1]), second);
    EXPECT_FALSE(desktop->isMaximized(ws[1]));
}

TEST_F(X11WindowBackendAsyncTest, AppliesAWorkspaceWithoutBlocking)
{
    const std::uint32_t current = desktop->currentDesktop();
    const auto w = desktop->createWindow({.wmClass = "AsyncAway", .pid = 441, .frame = {100, 100, 400, 300}});
    desktop->sendToDesktop(w, current + 1);
    CurrentDesktop onScreen(*connection);
    const Rect target{640, 360, 500, 300};

    std::optional<std::int64_t> moved;
    core::WindowEngine::applyAsync(layoutOf("AsyncAway", target), backend_, core::DesktopScope::acrossDesktops,
                                   [&] { return onScreen.onScreenWindows(); }, wholeScreen,
                                   [&](const core::ApplyReport& report) { moved = report.moved; });
    EXPECT_FALSE(moved.has_value());

    ASSERT_TRUE(runUntil([&] { return moved.has_value(); }));
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(desktop->desktopOf(w), current);
    EXPECT_EQ(desktop->frameOf(w), target);
}

// Restacking from the event loop: the call returns at once and says when the order shows.
TEST_F(X11WindowBackendAsyncTest, RestacksWithoutBlocking)
{
    const auto ws = desktop->createWindows({
        {.wmClass = "AsyncStack", .pid = 451, .frame = {100, 100, 400, 300}},
        {.wmClass = "AsyncStack", .pid = 452, .frame = {300, 200, 400, 300}},
    });
    const auto windows = backend_.liveWindows(core::BundleIdSet{"AsyncStack"});
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(windows[0].stacking && windows[1].stacking);
    // The window listed first goes on top, whichever is on top now.
    const bool firstOnTop = *windows[0].stacking > *windows[1].stacking;
    const std::vector<std::string> order = firstOnTop ? std::vector<std::string>{windows[0].id, windows[1].id}
                                                      : std::vector<std::string>{windows[1].id, windows[0].id};

    bool done = false;
    backend_.restackAsync(order, [&] { done = true; });
    EXPECT_FALSE(done) << "the call must not wait for the window manager";
    ASSERT_TRUE(runUntil([&] { return done; }));
    const auto after = backend_.liveWindows(core::BundleIdSet{"AsyncStack"});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(*after[0].stacking > *after[1].stacking, !firstOnTop);
    (void)ws;
}

TEST_F(X11WindowBackendAsyncTest, ReportsNothingMovedForAnEmptyBatchOnALaterTurn)
{
    std::optional<std::int64_t> moved;
    backend_.setFramesAsync({}, [&](const core::MoveReport& report) { moved = report.moved; });
    EXPECT_FALSE(moved.has_value());
    queue_.runPending();
    EXPECT_EQ(moved, 0);
}

} // namespace
} // namespace vantrel::x11

namespace vantrel::x11 {
namespace {

xcb_window_t activeWindow(Connection& connection)
{
    const auto cookie = xcb_intern_atom(connection.raw(), 0, 18, "_NET_ACTIVE_WINDOW");
    const auto atom = connection.collect<xcb_intern_atom_reply_t>(cookie);
    const auto active = readCardinals(connection, connection.root(), atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE});
    return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active.front();
}

// Where `window` stands in the stacking order, bottom first; -1 when it is not there.
std::ptrdiff_t stackingPlace(Connection& connection, xcb_window_t window)
{
    const auto stacking = readStacking(connection);
    const auto it = std::find(stacking.begin(), stacking.end(), window);
    return it == stacking.end() ? -1 : it - stacking.begin();
}

// Only the windows of `bundles`, from a capture of every window.
core::Workspace keepOnly(core::Workspace workspace, const std::set<std::string>& bundles)
{
    std::erase_if(workspace.windows, [&](const core::WindowEntry& e) { return bundles.count(e.bundleID) == 0; });
    return workspace;
}

// What the user does between saving and applying: the window leaves its state and desktop and
// goes below the terminal.
class X11WindowStatesTest : public X11WindowBackendTest {
protected:
    void release(xcb_window_t window)
    {
        connection->sendRootMessage(window, Atom::netWmState,
                                    {0, connection->atom(Atom::netWmStateMaximizedVert),
                                     connection->atom(Atom::netWmStateMaximizedHorz), 2, 0});
        connection->sendRootMessage(window, Atom::netWmState, {0, connection->atom(Atom::netWmStateFullscreen), 0, 2, 0});
        connection->flush();
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return !desktop->isMaximized(window) && !desktop->isFullscreen(window); }));
    }
    void raise(xcb_window_t window)
    {
        connection->sendRootMessage(window, Atom::netRestackWindow, {2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
        connection->flush();
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return stackingPlace(*connection, window) + 1 == static_cast<std::ptrdiff_t>(readStacking(*connection).size()); }));
    }
    core::ApplyReport apply(const core::Workspace& workspace)
    {
        return core::WindowEngine::apply(workspace, backend_, core::DesktopScope::acrossDesktops,
                                         [&] { return backend_.takeOnScreenOfLatestListing(); }, wholeScreen);
    }
    core::Workspace save(const std::set<std::string>& bundles)
    {
        return keepOnly(core::WindowEngine::capture("States", backend_, core::DesktopScope::acrossDesktops,
                                                    [&] { return backend_.takeOnScreenOfLatestListing(); }, wholeScreen),
                        bundles);
    }
};

// A layout saved with a maximised window on desktop 3 above a terminal brings it back maximised,
// on desktop 3, above the terminal, with its own size to return to when it is un-maximised; the
// window that has the focus keeps it.
TEST_F(X11WindowStatesTest, AMaximizedWindowOnDesktop3AboveATerminalComesBackSo)
{
    const std::uint32_t current = desktop->currentDesktop();
    ASSERT_NE(current, 3u);
    const auto term = desktop->createWindow({.wmClass = "StatesTerm", .pid = 501, .frame = {50, 60, 640, 400},
                                             .desktop = 3});
    const auto browser = desktop->createWindow({.wmClass = "StatesBrowser", .pid = 502, .frame = {300, 200, 800, 600},
                                                .desktop = 3, .maximized = true});
    const auto focused = desktop->createWindow({.wmClass = "StatesFocus", .pid = 503, .frame = {1300, 700, 300, 200}});
    raise(browser);
    const core::Workspace saved = save({"StatesTerm", "StatesBrowser"});
    ASSERT_EQ(saved.windows.size(), 2u);
    const core::WindowEntry& browserEntry = saved.windows[0].bundleID == "StatesBrowser" ? saved.windows[0] : saved.windows[1];
    EXPECT_EQ(browserEntry.state, (core::WindowState{true, true, std::nullopt, 3}));
    EXPECT_EQ(browserEntry.relativeFrame, (Rect{0, 0, 1920, 1080}));

    // Since then: un-maximised, moved, on the current desktop, below the terminal.
    release(browser);
    ASSERT_TRUE(desktop->moveTo(browser, {900, 400, 700, 500}));
    desktop->sendToDesktop(browser, current);
    raise(term);
    const xcb_window_t focus = activeWindow(*connection);
    ASSERT_NE(focus, XCB_WINDOW_NONE);

    const core::ApplyReport report = apply(saved);
    EXPECT_EQ(report.moved, 1);
    EXPECT_EQ(report.notPlaced, 0);
    EXPECT_EQ(report.inPlace, 1);
    EXPECT_TRUE(desktop->isMaximized(browser));
    EXPECT_EQ(desktop->desktopOf(browser), 3u);
    EXPECT_EQ(desktop->desktopOf(term), 3u);
    EXPECT_GT(stackingPlace(*connection, browser), stackingPlace(*connection, term));
    EXPECT_EQ(activeWindow(*connection), focus);
    EXPECT_EQ(desktop->currentDesktop(), current);

    // Applied again, everything is in place.
    const core::ApplyReport again = apply(saved);
    EXPECT_EQ(again.moved, 0);
    EXPECT_EQ(again.inPlace, 2);

    // Un-maximised, it takes back its own size, in the middle of where it was maximised.
    release(browser);
    EXPECT_EQ(desktop->frameOf(browser), (Rect{610, 290, 700, 500}));
    (void)focused;
}

// A fullscreen window saved so comes back fullscreen over a window that was raised above it; a
// window saved in neither state is released; the focus stays.
TEST_F(X11WindowStatesTest, FullscreenComesBackAndOtherStatesAreReleased)
{
    const auto player = desktop->createWindow({.wmClass = "StatesPlayer", .pid = 511, .frame = {100, 100, 640, 360}});
    const auto editor = desktop->createWindow({.wmClass = "StatesEditor", .pid = 512, .frame = {800, 100, 500, 400}});
    desktop->makeFullscreen(player);
    raise(player);
    const core::Workspace saved = save({"StatesPlayer", "StatesEditor"});
    ASSERT_EQ(saved.windows.size(), 2u);

    release(player);
    raise(editor);
    connection->sendRootMessage(editor, Atom::netWmState,
                                {1, connection->atom(Atom::netWmStateMaximizedVert),
                                 connection->atom(Atom::netWmStateMaximizedHorz), 2, 0});
    connection->flush();
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return desktop->isMaximized(editor); }));
    const xcb_window_t focus = activeWindow(*connection);

    const core::ApplyReport report = apply(saved);
    EXPECT_EQ(report.moved, 2);
    EXPECT_EQ(report.notPlaced, 0);
    EXPECT_TRUE(desktop->isFullscreen(player));
    EXPECT_FALSE(desktop->isMaximized(editor));
    EXPECT_EQ(desktop->frameOf(editor), (Rect{800, 100, 500, 400}));
    EXPECT_GT(stackingPlace(*connection, player), stackingPlace(*connection, editor));
    EXPECT_EQ(activeWindow(*connection), focus);
}

} // namespace
} // namespace vantrel::x11
