// The sway backend against a real headless sway 1.7 with Xwayland: floating and tiled GTK
// windows, Wayland-native and Xwayland, on two outputs.
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayOutputs.h"
#include "platform/sway/SwayTree.h"
#include "platform/sway/SwayWindowBackend.h"
#include "platform/sway/SwayWindowWatch.h"
#include "tests/support/RestackCheck.h"
#include "tests/support/SwaySession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel::sway {
namespace {

using testing::SwaySession;
using Clock = std::chrono::steady_clock;

const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const core::LiveWindow& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

class SwayBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session_ = new SwaySession;
        session_->enter();
        session_->openWindow(SwaySession::Kind::waylandGtk, "Float Wayland");
        session_->openWindow(SwaySession::Kind::xwaylandGtk, "Float Xwayland");
        session_->openWindow(SwaySession::Kind::waylandGtk, "Tiled Wayland");
        session_->openWindow(SwaySession::Kind::xwaylandGtk, "Tiled Xwayland");
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }

    void SetUp() override { windows_ = waitForTitles({"Float Wayland", "Float Xwayland", "Tiled Wayland", "Tiled Xwayland"}); }

    // Lists until every title is there (the clients map their windows in their own time).
    std::vector<core::LiveWindow> waitForTitles(const std::vector<std::string>& titles)
    {
        std::vector<core::LiveWindow> windows;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        do {
            windows = backend_.liveWindows();
            if (std::all_of(titles.begin(), titles.end(), [&](const std::string& t) { return titled(windows, t); }))
                return windows;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < deadline);
        ADD_FAILURE() << "windows did not appear";
        return windows;
    }

    const SwayWindow& inTree(const std::string& title)
    {
        tree_ = *SwayTree::read(ipc_);
        const auto it = std::find_if(tree_.windows.begin(), tree_.windows.end(), [&](const SwayWindow& w) { return w.title == title; });
        if (it == tree_.windows.end())
            throw std::runtime_error("no window " + title);
        return *it;
    }

    core::WindowMove moveOf(const std::string& title, core::Rect frame)
    {
        const core::LiveWindow* window = titled(windows_, title);
        EXPECT_NE(window, nullptr) << title;
        return {window ? *window : core::LiveWindow{}, frame};
    }

    static SwaySession* session_;
    SwayIpc ipc_;
    SwayWindowBackend backend_{ipc_};
    std::vector<core::LiveWindow> windows_;
    SwayTree tree_;
};

SwaySession* SwayBackendTest::session_ = nullptr;

TEST_F(SwayBackendTest, ListsBothKindsWithTheirFramesAndApplications)
{
    for (const char* title : {"Float Wayland", "Float Xwayland", "Tiled Wayland", "Tiled Xwayland"}) {
        SCOPED_TRACE(title);
        const core::LiveWindow* window = titled(windows_, title);
        ASSERT_NE(window, nullptr);
        const SwayWindow& node = inTree(title);
        // The app id for Wayland windows, the X class for Xwayland ones.
        EXPECT_EQ(window->bundleID, std::string(title).find("Xwayland") != std::string::npos ? "Kwin_gtk_window.py"
                                                                                             : "kwin_gtk_window.py");
        EXPECT_EQ(window->pid(), node.pid);
        EXPECT_EQ(window->frame, node.frame);
        EXPECT_EQ(node.floating, std::string(title).rfind("Float", 0) == 0);
        EXPECT_TRUE(node.visible);
        // The outer frame holds the title bar: it starts above the client's area.
        EXPECT_GT(node.frame.height, 0);
    }
    const auto onScreen = backend_.takeOnScreenOfLatestListing();
    ASSERT_TRUE(onScreen.has_value());
    EXPECT_EQ(onScreen->size(), 4u);
}

TEST_F(SwayBackendTest, FloatingWindowsTakeTheirFramesExactlyAcrossOutputsAndFromFullscreen)
{
    ASSERT_EQ(session_->swaymsg({"[title=\"^Float Xwayland\"] fullscreen enable"}).exitCode, 0);
    ASSERT_TRUE(inTree("Float Xwayland").fullscreen);
    windows_ = backend_.liveWindows();
    const std::vector<core::WindowMove> moves{moveOf("Float Wayland", {100, 80, 500, 400}),
                                              moveOf("Float Xwayland", {1400, 120, 600, 450})};
    EXPECT_EQ(backend_.setFrames(moves), (core::MoveReport{.moved = 2}));
    EXPECT_EQ(inTree("Float Wayland").frame, (core::Rect{100, 80, 500, 400}));
    const SwayWindow& other = inTree("Float Xwayland");
    EXPECT_EQ(other.frame, (core::Rect{1400, 120, 600, 450}));
    EXPECT_FALSE(other.fullscreen);
    EXPECT_EQ(other.output, "HEADLESS-2");
    EXPECT_TRUE(other.floating);

    // Already there: nothing really changed, nothing counted.
    windows_ = backend_.liveWindows();
    EXPECT_EQ(backend_.setFrames({moveOf("Float Wayland", {100, 80, 500, 400})}), (core::MoveReport{.moved = 0}));
}

// A floating window saved fullscreen is given its own size in the middle of the output, then made
// fullscreen, so that leaving fullscreen gives that size back. Floating windows are restacked in
// the saved order; the window that had the focus keeps it unless it is one of them.
TEST_F(SwayBackendTest, FullscreenAndTheFloatingStackingComeBack)
{
    const SwayWindow before = inTree("Float Wayland");
    const core::Rect output = tree_.outputs.front().rect;
    windows_ = backend_.liveWindows();
    ASSERT_EQ(titled(windows_, "Float Wayland")->state.fullscreen, false);
    const core::WindowMove move{*titled(windows_, "Float Wayland"), output, {true, {}},
                                core::WindowState{std::nullopt, std::nullopt, true, std::nullopt}};
    EXPECT_EQ(backend_.setFrames({move}).notPlaced, 0);
    EXPECT_TRUE(inTree("Float Wayland").fullscreen);
    EXPECT_EQ(titled(backend_.liveWindows(), "Float Wayland")->state.fullscreen, true);
    ASSERT_EQ(session_->swaymsg({"[title=\"^Float Wayland\"] fullscreen disable"}).exitCode, 0);
    const core::Rect own = move.state.restoredFrameIn(output, before.frame);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(inTree("Float Wayland").frame == own) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(inTree("Float Wayland").frame, own);

    // Both on the first output, one over the other; the focus on a tile, as when the user works
    // in a tiled editor.
    windows_ = backend_.liveWindows();
    EXPECT_EQ(backend_.setFrames({moveOf("Float Wayland", {100, 100, 400, 300}), moveOf("Float Xwayland", {200, 150, 400, 300})}).notPlaced, 0);
    ASSERT_EQ(session_->swaymsg({"[title=\"^Tiled Wayland\"] focus"}).exitCode, 0);
    const auto focusedTitle = [&] {
        tree_ = *SwayTree::read(ipc_);
        const auto it = std::find_if(tree_.windows.begin(), tree_.windows.end(), [](const SwayWindow& w) { return w.focused; });
        return it == tree_.windows.end() ? std::string() : it->title;
    };
    ASSERT_EQ(focusedTitle(), "Tiled Wayland");
    testing::expectRestacksBothWays(backend_, "Float Wayland", "Float Xwayland",
                                    [&] { EXPECT_EQ(focusedTitle(), "Tiled Wayland"); });

    // With the focus on one of the restacked windows, giving it back would raise it again: the
    // order stands and its top window keeps the focus.
    ASSERT_EQ(session_->swaymsg({"[title=\"^Float Xwayland\"] focus"}).exitCode, 0);
    ASSERT_EQ(focusedTitle(), "Float Xwayland");
    windows_ = backend_.liveWindows();
    backend_.restack({titled(windows_, "Float Xwayland")->id, titled(windows_, "Float Wayland")->id});
    windows_ = backend_.liveWindows();
    EXPECT_GT(*titled(windows_, "Float Wayland")->stacking, *titled(windows_, "Float Xwayland")->stacking);
    EXPECT_EQ(focusedTitle(), "Float Wayland");
}

TEST_F(SwayBackendTest, TiledWindowsGoBackToTheirOutputAndStayTiled)
{
    const SwayWindow before = inTree("Tiled Wayland");
    ASSERT_EQ(before.output, "HEADLESS-1");
    const core::Rect saved = before.frame;
    ASSERT_EQ(session_->swaymsg({"[title=\"^Tiled Wayland\"] move container to workspace 2"}).exitCode, 0);
    ASSERT_EQ(inTree("Tiled Wayland").output, "HEADLESS-2");

    windows_ = backend_.liveWindows();
    std::optional<core::MoveReport> report;
    backend_.setFramesAsync({moveOf("Tiled Wayland", saved), moveOf("Tiled Xwayland", inTree("Tiled Xwayland").frame)},
                            [&](const core::MoveReport& done) { report = done; });
    // Without a queue the backend answers before returning. Only the window that changed output counts.
    EXPECT_EQ(report, (core::MoveReport{.moved = 1}));
    const SwayWindow after = inTree("Tiled Wayland");
    EXPECT_EQ(after.output, "HEADLESS-1");
    EXPECT_FALSE(after.floating);
    EXPECT_FALSE(inTree("Tiled Xwayland").floating);

    // A target on the output it is on already changes nothing, and never floats it.
    windows_ = backend_.liveWindows();
    EXPECT_EQ(backend_.setFrames({moveOf("Tiled Wayland", {40, 40, 300, 200})}), (core::MoveReport{.moved = 0}));
    EXPECT_FALSE(inTree("Tiled Wayland").floating);
}

TEST_F(SwayBackendTest, WindowsOfAHiddenWorkspaceComeIntoView)
{
    ASSERT_EQ(session_->swaymsg({"[title=\"^Float Wayland\"] move container to workspace 9"}).exitCode, 0);
    ASSERT_FALSE(inTree("Float Wayland").visible);
    windows_ = backend_.liveWindows();
    const auto onScreen = backend_.takeOnScreenOfLatestListing();
    ASSERT_TRUE(onScreen.has_value());
    EXPECT_EQ(onScreen->size(), 3u); // the current desktop: the workspaces shown on any output
    EXPECT_EQ(backend_.setFrames({moveOf("Float Wayland", {200, 100, 420, 320})}), (core::MoveReport{.moved = 1}));
    const SwayWindow& window = inTree("Float Wayland");
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.frame, (core::Rect{200, 100, 420, 320}));
}

TEST_F(SwayBackendTest, OutputsAreDisplaysAndFollowACreatedOne)
{
    SwayOutputs outputs(ipc_, session_->runtimeFolder()); // no EDIDs there: identifiers from the names
    auto displays = outputs.currentDisplays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].uuid, "display-HEADLESS-1");
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_EQ(displays[0].frame, (core::Rect{0, 0, 1280, 720}));
    EXPECT_EQ(displays[1].uuid, "display-HEADLESS-2");
    EXPECT_FALSE(displays[1].isMain);

    ASSERT_EQ(session_->swaymsg({"create_output"}).exitCode, 0);
    displays = outputs.currentDisplays();
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[2].uuid, "display-HEADLESS-3");
    // Taking an output away cannot be tested here: headless sway 1.7 with the pixman renderer
    // fails to commit any output change ("output … disable" answers success but changes nothing).
}

TEST_F(SwayBackendTest, TheWatchReportsWindowsThatChange)
{
    SwayWindowWatch watch(session_->socket());
    ASSERT_GE(watch.fd(), 0);
    int changes = 0;
    watch.start([&] { ++changes; });
    // A window sent to another workspace (sway reports no event for a floating window moved on
    // its workspace).
    ASSERT_EQ(session_->swaymsg({"[title=\"^Float Xwayland\"] move container to workspace 8"}).exitCode, 0);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (changes == 0 && Clock::now() < deadline) {
        watch.dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(changes, 0);
    watch.stop();
}

TEST(SwayIpcTest, RefusalsAndAVanishedSocketAreToldPlainly)
{
    SwayIpc missing("/nonexistent/sway-ipc.sock");
    EXPECT_FALSE(missing.request(SwayIpc::Type::getTree).has_value());
    EXPECT_NE(missing.problem().find("cannot connect to sway at /nonexistent/sway-ipc.sock"), std::string::npos)
        << missing.problem();
    SwayWindowBackend backend(missing);
    EXPECT_EQ(backend.permission(false), core::PermissionState::needsAccessibility);
    EXPECT_TRUE(backend.liveWindows().empty());

    // A refused command: success false with sway's reason.
    SwaySession session;
    SwayIpc ipc(session.socket());
    const auto reply = ipc.command("[con_id=999999] move absolute position 0 0");
    ASSERT_TRUE(reply.has_value());
    std::string error;
    EXPECT_FALSE(commandSucceeded(*reply, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(commandSucceeded(*ipc.command("nop")));
    EXPECT_EQ(commandArgument("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
}

} // namespace
} // namespace vantrel::sway
