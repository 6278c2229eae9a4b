// The tray application on a real headless KDE Plasma Wayland session: its persistent KWin script
// under its D-Bus name, moves that finish from its event loop, and vantrelctl handing commands to
// it over the control socket of the Wayland session.
#include "cli/WaitingQueue.h"
#include "platform/wayland/kwin/KWinWindowBackend.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/KWinSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel::kwin {
namespace {

using testing::KWinSession;
using Clock = std::chrono::steady_clock;

const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

TEST(KWinAppTest, TheTrayApplicationListsAndPlacesThroughItsOwnScript)
{
    KWinSession session;
    session.enter();
    session.openWindow(KWinSession::Kind::waylandGtk, "Wayland notes");
    session.openWindow(KWinSession::Kind::xwaylandGtk, "Xwayland notes");
    testing::PrivateHome home("vantrel-kwin-app");
    home.skipFirstRun();
    const auto environment = testing::withVariables(home.environment(session.environment()),
                                                    {{"XDG_RUNTIME_DIR", session.runtimeFolder().string()},
                                                     {"QT_QPA_PLATFORM", "offscreen"}});
    testing::ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (home.path() / "app.log").string());
    const auto socket = session.runtimeFolder() / "vantrel" / "control-wl-wayland-vantrel";
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(socket) && app.running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(socket)) << testing::readFile(home.path() / "app.log");

    // The test's own hand on the windows, as a user moving them.
    cli::WaitingQueue queue;
    ScriptChannel channel(std::filesystem::path(VANTREL_SOURCE_SHARE_DIR) / "kwin/layout_vantrel/contents/code/main.js",
                          ScriptChannel::Role::command, queue);
    ASSERT_TRUE(channel.open()) << channel.problem();
    KWinWindowBackend hand(channel, false);
    std::vector<core::LiveWindow> windows;
    deadline = Clock::now() + std::chrono::seconds(30);
    while ((windows = hand.liveWindows()).size() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(windows.size(), 2u);

    auto vantrelctl = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{VANTRELCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::runProcess(argv, environment);
    };
    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.out.find("Desk: 2"), std::string::npos) << saved.out;

    EXPECT_EQ(hand.setFrames({{*titled(windows, "Wayland notes"), {500, 300, 300, 250}},
                              {*titled(windows, "Xwayland notes"), {1300, 350, 320, 260}}}), (core::MoveReport{.moved = 2}));
    const auto applied = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("Desk: 2"), std::string::npos) << applied.out;
    const auto after = hand.liveWindows();
    for (const auto& before : windows) {
        SCOPED_TRACE(before.title);
        ASSERT_TRUE(titled(after, before.title));
        EXPECT_EQ(titled(after, before.title)->frame, before.frame);
    }
    const auto again = vantrelctl({"apply", "Desk"});
    EXPECT_NE(again.out.find("Desk: 0"), std::string::npos) << again.out;
    EXPECT_TRUE(app.running());
}

} // namespace
} // namespace vantrel::kwin
