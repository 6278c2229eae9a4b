// vantrelctl on its own on a real headless KDE Plasma Wayland session: its own short-lived copy
// of the KWin script lists and places Wayland-native and Xwayland windows.
#include "cli/WaitingQueue.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/KWinSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel::kwin {
namespace {

using platform::ChannelWindowBackend;

using testing::KWinSession;
using Clock = std::chrono::steady_clock;

class KWinVantrelctlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session_ = new KWinSession;
        session_->enter();
        session_->openWindow(KWinSession::Kind::waylandGtk, "Wayland notes");
        session_->openWindow(KWinSession::Kind::xwaylandGtk, "Xwayland notes");
        session_->openWindow(KWinSession::Kind::xterm, "Terminal");
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }

    testing::ProcessResult vantrelctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        // The private home keeps the session's bus, Wayland and X displays; it must not put Qt on xcb.
        return testing::runProcess(args, testing::withVariables(home_.environment(session_->environment()),
                                                                {{"WAYLAND_DISPLAY", "wayland-vantrel"},
                                                                 {"XDG_RUNTIME_DIR", session_->runtimeFolder().string()}}));
    }

    // The test's own hand on the windows: a channel of its own, as a user moving them.
    std::vector<core::LiveWindow> listing()
    {
        if (!backend_) {
            channel_ = std::make_unique<ScriptChannel>(std::filesystem::path(VANTREL_SOURCE_SHARE_DIR)
                                                           / "kwin/layout_vantrel/contents/code/main.js",
                                                       ScriptChannel::Role::command, queue_);
            EXPECT_TRUE(channel_->open()) << channel_->problem();
            backend_ = std::make_unique<ChannelWindowBackend>(*channel_, false);
        }
        return backend_->liveWindows();
    }

    std::vector<core::LiveWindow> waitForWindows(std::size_t count)
    {
        std::vector<core::LiveWindow> windows;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while ((windows = listing()).size() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return windows;
    }

    static const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
    {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
        return it == windows.end() ? nullptr : &*it;
    }

    static KWinSession* session_;
    testing::PrivateHome home_{"vantrel-kwin-e2e"};
    cli::WaitingQueue queue_;
    std::unique_ptr<ScriptChannel> channel_;
    std::unique_ptr<ChannelWindowBackend> backend_;
};

KWinSession* KWinVantrelctlTest::session_ = nullptr;

TEST_F(KWinVantrelctlTest, SavesAndAppliesWaylandAndXwaylandWindows)
{
    const auto windows = waitForWindows(3);
    ASSERT_EQ(windows.size(), 3u);

    const auto listed = vantrelctl({"windows"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    for (const char* title : {"Wayland notes", "Xwayland notes", "Terminal"})
        EXPECT_NE(listed.out.find(title), std::string::npos) << listed.out;

    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.out.find("Desk: 3"), std::string::npos) << saved.out;

    // Displaced, maximised and fullscreen, as a user leaves them.
    const auto displaced = listing();
    EXPECT_EQ(backend_->setFrames({{*titled(displaced, "Terminal"), {700, 500, 500, 260}}}), (core::MoveReport{.moved = 1}));
    ASSERT_EQ(::kill(*titled(displaced, "Wayland notes")->pid(), SIGUSR1), 0);
    ASSERT_EQ(::kill(*titled(displaced, "Xwayland notes")->pid(), SIGHUP), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    auto changed = [&] {
        const auto now = listing();
        return titled(now, "Wayland notes")->frame != titled(windows, "Wayland notes")->frame
            && titled(now, "Xwayland notes")->frame != titled(windows, "Xwayland notes")->frame;
    };
    while (!changed() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(changed());

    const auto applied = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("Desk: 3"), std::string::npos) << applied.out;
    const auto after = listing();
    for (const auto& before : windows) {
        SCOPED_TRACE(before.title);
        const core::LiveWindow* now = titled(after, before.title);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->frame, before.frame);
    }
    // Everything in place: a second apply moves nothing.
    const auto again = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Desk: 0"), std::string::npos) << again.out;
}

// KWin's outputs, from its output devices: the two virtual outputs side by side, identified as
// X11 identifies monitors without an EDID (by the connector's name).
TEST_F(KWinVantrelctlTest, ListsKWinsOutputs)
{
    const auto result = vantrelctl({"displays"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("display-Virtual-0\t0,0 1024x768\tmain\tVirtual-0"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("display-Virtual-1\t1024,0 1024x768\t-\tVirtual-1"), std::string::npos) << result.out;
}

TEST_F(KWinVantrelctlTest, ASwaySessionWithoutItsSocketIsSaidPlainly)
{
    // The same session seen as sway's, whose socket is gone: a clear error, exit status 6, and
    // never a listing of the Xwayland windows alone.
    auto environment = testing::withVariables(home_.environment(session_->environment()),
                                              {{"SWAYSOCK", "/nonexistent/sway.sock"}});
    const auto result = testing::runProcess({VANTRELCTL_PATH, "windows"}, environment);
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_EQ(result.out.find("Terminal"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("cannot connect to sway at /nonexistent/sway.sock"), std::string::npos) << result.err;
}

} // namespace
} // namespace vantrel::kwin
