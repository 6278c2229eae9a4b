// vantrelctl on its own on a real headless sway session: it lists, saves and applies floating
// and tiled windows, Wayland-native and Xwayland, over sway's IPC socket.
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayTree.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/SwaySession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel::sway {
namespace {

using testing::SwaySession;
using Clock = std::chrono::steady_clock;

// One sway session with three GTK windows serves every test of the suite: it is made once in
// SetUpTestSuite and deleted in TearDownTestSuite. home_ is a member, so each test gets its own
// private home and saved layouts from one test are not seen by the next.
class SwayVantrelctlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The windows may not be mapped yet when a test starts, which is why the test polls the
        // tree until all three are listed.
        session_ = new SwaySession;
        session_->openWindow(SwaySession::Kind::waylandGtk, "Float Wayland");
        session_->openWindow(SwaySession::Kind::xwaylandGtk, "Float Xwayland");
        session_->openWindow(SwaySession::Kind::waylandGtk, "Tiled Wayland");
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }

    // args is taken by value so that the binary's path can be put in front of it. The variables
    // point vantrelctl at this session's socket and runtime folder. The call returns the exit
    // code, stdout and stderr of the finished process.
    testing::ProcessResult vantrelctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        // The private home keeps the session's variables.
        return testing::runProcess(args, testing::withVariables(home_.environment(session_->environment()),
                                                                {{"SWAYSOCK", session_->socket()},
                                                                 {"XDG_SESSION_TYPE", "wayland"},
                                                                 {"XDG_RUNTIME_DIR", session_->runtimeFolder().string()}}));
    }

    // Opens a new IPC connection on each call. A tree that cannot be read becomes an empty
    // SwayTree, so a polling caller sees zero windows and keeps waiting instead of failing.
    SwayTree tree()
    {
        SwayIpc ipc(session_->socket());
        return SwayTree::read(ipc).value_or(SwayTree{});
    }

    // The pointer refers into tree and is valid only as long as tree lives. It is null when no
    // window has exactly that title.
    static const SwayWindow* titled(const SwayTree& tree, const std::string& title)
    {
        const auto it = std::find_if(tree.windows.begin(), tree.windows.end(), [&](const auto& w) { return w.title == title; });
        return it == tree.windows.end() ? nullptr : &*it;
    }

    static SwaySession* session_;
    testing::PrivateHome home_{"vantrel-sway-e2e"};
};

SwaySession* SwayVantrelctlTest::session_ = nullptr;

TEST_F(SwayVantrelctlTest, SavesAndAppliesFloatingAndTiledWindows)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    SwayTree before;
    while ((before = tree()).windows.size() < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(before.windows.size(), 3u);

    const auto listed = vantrelctl({"windows"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    for (const char* title : {"Float Wayland", "Float Xwayland", "Tiled Wayland"})
        EXPECT_NE(listed.out.find(title), std::string::npos) << listed.out;

    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    // The number after "Desk:" is the count of windows saved, 3 here.
    EXPECT_NE(saved.out.find("Desk: 3"), std::string::npos) << saved.out;

    // Displaced as a user leaves them: floating windows moved and resized, one fullscreen, the
    // tiled one on the other output.
    for (const char* command : {"[title=\"^Float Wayland\"] resize set width 300 px height 250 px, move absolute position 700 400",
                                "[title=\"^Float Xwayland\"] fullscreen enable",
                                "[title=\"^Tiled Wayland\"] move container to workspace 2"})
        ASSERT_EQ(session_->swaymsg({command}).exitCode, 0) << command;

    const auto applied = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("Desk: 3"), std::string::npos) << applied.out;
    const SwayTree after = tree();
    // The output and the floating state are compared for every window. The frame is compared only
    // for floating windows, since sway's tiling sets the frame of a tiled window.
    for (const SwayWindow& window : before.windows) {
        SCOPED_TRACE(window.title);
        const SwayWindow* now = titled(after, window.title);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->output, window.output);
        EXPECT_EQ(now->floating, window.floating);
        EXPECT_FALSE(now->fullscreen);
        if (window.floating) {
            EXPECT_EQ(now->frame, window.frame);
        }
    }
    // Everything in place: a second apply moves nothing.
    const auto again = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Desk: 0"), std::string::npos) << again.out;

    // The file keeps whether each window floated and its workspace, so that a window the user
    // floated or tiled since goes back to what it was: the tiled one into the tiling of its
    // workspace, the floating one floating at its frame.
    const std::string file = testing::readFile(home_ / "data" / "Vantrel" / "workspaces.json");
    // The searched text matches JSON written with a space after each colon. Workspace "1" is the
    // one on the first output, where the windows were at save time.
    EXPECT_NE(file.find("\"floating\": false"), std::string::npos) << file;
    EXPECT_NE(file.find("\"floating\": true"), std::string::npos) << file;
    EXPECT_NE(file.find("\"compositorWorkspace\": \"1\""), std::string::npos) << file;
    // Only the floating state of two windows is flipped, with no move to another output. The next
    // apply therefore counts 2, and the third window is already in place.
    for (const char* command : {"[title=\"^Tiled Wayland\"] floating enable",
                                "[title=\"^Float Xwayland\"] floating disable"})
        ASSERT_EQ(session_->swaymsg({command}).exitCode, 0) << command;
    const auto restored = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.out.find("Desk: 2"), std::string::npos) << restored.out;
    const SwayTree last = tree();
    for (const SwayWindow& window : before.windows) {
        SCOPED_TRACE(window.title);
        const SwayWindow* now = titled(last, window.title);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->floating, window.floating);
        // This time the workspace is compared instead of the output, showing that the tiled window
        // went back into its own workspace.
        EXPECT_EQ(now->workspace, window.workspace);
        if (window.floating) {
            EXPECT_EQ(now->frame, window.frame);
        }
    }
}

TEST_F(SwayVantrelctlTest, ListsSwaysOutputs)
{
    const auto result = vantrelctl({"displays"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each display is one tab-separated line: an identifier made from the output name, its origin
    // and size, "main" or "-", and the output name. The second output sits to the right of the
    // first, at x 1280.
    EXPECT_NE(result.out.find("display-HEADLESS-1\t0,0 1280x720\tmain\tHEADLESS-1"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("display-HEADLESS-2\t1280,0 1280x720\t-\tHEADLESS-2"), std::string::npos) << result.out;
}

} // namespace
} // namespace vantrel::sway
