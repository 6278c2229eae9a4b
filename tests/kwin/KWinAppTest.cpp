// The tray application on a real headless KDE Plasma Wayland session: its persistent KWin script
// under its D-Bus name, moves that finish from its event loop, vantrelctl handing commands to it
// over the control socket of the Wayland session, the automatic apply after KWin's outputs
// changed, and the panel opened where Plasma's panel says the icon was clicked.
#include "cli/WaitingQueue.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/KWinSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace vantrel::kwin {
namespace {

using platform::ChannelWindowBackend;

using testing::KWinSession;
using Clock = std::chrono::steady_clock;

const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A KWin session with the tray application, and the test's own hand on the windows (as a user
// moving them) through a script of its own.
class KWinAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session_.enter();
        home_.skipFirstRun();
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "application output:\n" << testing::readFile(home_ / "app.log") << "\n";
    }

    // Starts the application on Qt's `platform`; ready once its control socket is there.
    void startApp(const std::string& platform = "offscreen")
    {
        environment_ = testing::withVariables(home_.environment(session_.environment()),
                                              {{"XDG_RUNTIME_DIR", session_.runtimeFolder().string()},
                                               {"QT_QPA_PLATFORM", platform}});
        app_ = std::make_unique<testing::ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                                       (home_ / "app.log").string());
        const auto socket = session_.runtimeFolder() / "vantrel" / "control-wl-wayland-vantrel";
        ASSERT_TRUE(pollUntil([&] { return std::filesystem::exists(socket) || !app_->running(); }));
        ASSERT_TRUE(std::filesystem::exists(socket));
    }

    ChannelWindowBackend& hand()
    {
        if (!hand_) {
            channel_ = std::make_unique<ScriptChannel>(
                std::filesystem::path(VANTREL_SOURCE_SHARE_DIR) / "kwin/layout_vantrel/contents/code/main.js",
                ScriptChannel::Role::command, queue_);
            EXPECT_TRUE(channel_->open()) << channel_->problem();
            hand_ = std::make_unique<ChannelWindowBackend>(*channel_, false);
        }
        return *hand_;
    }

    std::vector<core::LiveWindow> waitForWindows(std::size_t count)
    {
        std::vector<core::LiveWindow> windows;
        pollUntil([&] { return (windows = hand().liveWindows()).size() >= count; });
        return windows;
    }

    testing::ProcessResult vantrelctl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{VANTRELCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::runProcess(argv, environment_);
    }

    KWinSession session_;
    testing::PrivateHome home_{"vantrel-kwin-app"};
    std::vector<std::string> environment_;
    std::unique_ptr<testing::ChildProcess> app_;
    cli::WaitingQueue queue_;
    std::unique_ptr<ScriptChannel> channel_;
    std::unique_ptr<ChannelWindowBackend> hand_;
};

TEST_F(KWinAppTest, TheTrayApplicationListsAndPlacesThroughItsOwnScript)
{
    session_.openWindow(KWinSession::Kind::waylandGtk, "Wayland notes");
    session_.openWindow(KWinSession::Kind::xwaylandGtk, "Xwayland notes");
    ASSERT_NO_FATAL_FAILURE(startApp());
    const auto windows = waitForWindows(2);
    ASSERT_EQ(windows.size(), 2u);

    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.out.find("Desk: 2"), std::string::npos) << saved.out;

    EXPECT_EQ(hand().setFrames({{*titled(windows, "Wayland notes"), {500, 300, 300, 250}},
                                {*titled(windows, "Xwayland notes"), {1300, 350, 320, 260}}}),
              (core::MoveReport{.moved = 2}));
    const auto applied = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("Desk: 2"), std::string::npos) << applied.out;
    const auto after = hand().liveWindows();
    for (const auto& before : windows) {
        SCOPED_TRACE(before.title);
        ASSERT_TRUE(titled(after, before.title));
        EXPECT_EQ(titled(after, before.title)->frame, before.frame);
    }
    const auto again = vantrelctl({"apply", "Desk"});
    EXPECT_NE(again.out.find("Desk: 0"), std::string::npos) << again.out;
    EXPECT_TRUE(app_->running());
}

// A monitor switched off and on again, as in the display settings: after the quiet time the
// application applies the layout saved for these monitors by itself.
TEST_F(KWinAppTest, OutputOffAndOnAgainAppliesTheLayoutOfTheseOutputs)
{
    session_.openWindow(KWinSession::Kind::waylandGtk, "Wayland notes");
    session_.openWindow(KWinSession::Kind::xwaylandGtk, "Xwayland notes");
    ASSERT_NO_FATAL_FAILURE(startApp());
    auto windows = waitForWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    // One window on each output (Virtual-1 stands right of Virtual-0, 1024 wide).
    ASSERT_EQ(hand().setFrames({{*titled(windows, "Wayland notes"), {120, 90, 400, 300}},
                                {*titled(windows, "Xwayland notes"), {1250, 140, 420, 320}}}),
              (core::MoveReport{.moved = 2}));
    windows = hand().liveWindows();
    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;

    ASSERT_EQ(hand().setFrames({{*titled(windows, "Wayland notes"), {300, 350, 400, 300}},
                                {*titled(windows, "Xwayland notes"), {600, 200, 420, 320}}}),
              (core::MoveReport{.moved = 2}));
    ASSERT_TRUE(session_.changeOutputs("output.Virtual-1.disable"));
    ASSERT_TRUE(session_.changeOutputs("output.Virtual-1.enable"));

    std::vector<core::LiveWindow> after;
    const bool back = pollUntil([&] {
        after = hand().liveWindows();
        return std::all_of(windows.begin(), windows.end(), [&](const core::LiveWindow& w) {
            const auto* now = titled(after, w.title);
            return now && now->frame == w.frame;
        });
    });
    for (const auto& before : windows) {
        SCOPED_TRACE(before.title);
        ASSERT_TRUE(titled(after, before.title));
        EXPECT_EQ(titled(after, before.title)->frame, before.frame);
    }
    EXPECT_TRUE(back);
    EXPECT_TRUE(app_->running());
}

// A shortcut given on the command line and pressed on the keyboard (KWin's fake input, so the
// press goes through KWin's own key handling and KGlobalAccel): the layout applies.
TEST_F(KWinAppTest, AShortcutPressedOnTheKeyboardAppliesItsLayout)
{
    session_.openWindow(KWinSession::Kind::waylandGtk, "Wayland notes");
    session_.openWindow(KWinSession::Kind::xwaylandGtk, "Xwayland notes");
    ASSERT_NO_FATAL_FAILURE(startApp());
    const auto windows = waitForWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const auto given = vantrelctl({"shortcut", "Desk", "shift+super+1"});
    ASSERT_EQ(given.exitCode, 0) << given.out << given.err;
    ASSERT_EQ(hand().setFrames({{*titled(windows, "Wayland notes"), {500, 300, 300, 250}},
                                {*titled(windows, "Xwayland notes"), {1300, 350, 320, 260}}}),
              (core::MoveReport{.moved = 2}));

    // Super, Shift and 1 (Linux key codes), as the user's fingers press them.
    ASSERT_TRUE(session_.pressKeys({125, 42, 2}));
    std::vector<core::LiveWindow> after;
    pollUntil([&] {
        after = hand().liveWindows();
        return std::all_of(windows.begin(), windows.end(), [&](const core::LiveWindow& w) {
            const auto* now = titled(after, w.title);
            return now && now->frame == w.frame;
        });
    });
    for (const auto& before : windows) {
        SCOPED_TRACE(before.title);
        ASSERT_TRUE(titled(after, before.title));
        EXPECT_EQ(titled(after, before.title)->frame, before.frame);
    }
    EXPECT_TRUE(app_->running());
}

// KWin restarted during the session (its bus name changes owner; its windows, Xwayland and
// output devices go with the old one): the application loads its script into the new KWin, reads
// the new KWin's outputs, and goes on.
TEST_F(KWinAppTest, AfterKWinRestartedTheApplicationGoesOn)
{
    session_.openWindow(KWinSession::Kind::waylandGtk, "Before");
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_EQ(waitForWindows(1).size(), 1u);
    const auto before = vantrelctl({"windows"});
    EXPECT_NE(before.out.find("Before"), std::string::npos) << before.out << before.err;

    session_.restartKWin();
    session_.openWindow(KWinSession::Kind::waylandGtk, "After");
    testing::ProcessResult listed;
    pollUntil([&] {
        listed = vantrelctl({"windows"});
        return listed.out.find("After") != std::string::npos;
    });
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("After"), std::string::npos) << listed.out << listed.err;
    EXPECT_EQ(listed.out.find("Before"), std::string::npos) << listed.out;
    const auto saved = vantrelctl({"save", "Desk"});
    EXPECT_NE(saved.out.find("Desk: 1"), std::string::npos) << saved.out << saved.err;

    // The displays are the new KWin's outputs, changes included: one turned off leaves the list.
    const auto displays = [&] { return vantrelctl({"displays"}).out; };
    ASSERT_NE(displays().find("Virtual-1"), std::string::npos) << displays();
    ASSERT_TRUE(session_.changeOutputs("output.Virtual-1.disable"));
    EXPECT_TRUE(pollUntil([&] { return displays().find("Virtual-1") == std::string::npos; })) << displays();
    EXPECT_TRUE(app_->running());
}

// Plasma's panel clicks our StatusNotifierItem with Activate(x, y): the panel, a Wayland window
// that Qt cannot place, opens there through our KWin script.
TEST_F(KWinAppTest, ThePanelOpensWhereTheIconWasClicked)
{
    const auto hostLog = home_ / "host.log";
    testing::ChildProcess host({"/usr/bin/python3", VANTREL_STATUS_NOTIFIER_HOST}, session_.environment(),
                               hostLog.string());
    // The host's lines: "ready" once it owns the watcher's name, then each item registered.
    auto line = [&](std::size_t number) {
        std::vector<std::string> lines;
        pollUntil([&] {
            std::istringstream text(testing::readFile(hostLog));
            lines.clear();
            for (std::string read; std::getline(text, read);)
                lines.push_back(read);
            return lines.size() >= number;
        });
        return lines.size() >= number ? lines[number - 1] : std::string();
    };
    ASSERT_EQ(line(1), "ready") << testing::readFile(hostLog);
    ASSERT_NO_FATAL_FAILURE(startApp("wayland"));
    const std::string item = line(2);
    ASSERT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << testing::readFile(hostLog);

    // On the second output, far from where KWin puts a new window by itself.
    const auto clicked = testing::runProcess({"dbus-send", "--session", "--type=method_call", "--dest=" + item,
                                              "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate",
                                              "int32:1500", "int32:40"},
                                             environment_);
    ASSERT_EQ(clicked.exitCode, 0) << clicked.err;

    // The panel's title, in either language, begins with the application's name.
    std::vector<core::LiveWindow> windows;
    auto findPanel = [&]() -> const core::LiveWindow* {
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [](const auto& w) { return w.title.rfind("Layout Vantrel ", 0) == 0; });
        return it == windows.end() ? nullptr : &*it;
    };
    pollUntil([&] {
        windows = hand().liveWindows();
        return findPanel() && findPanel()->frame.x == 1500;
    });
    const auto* panel = findPanel();
    ASSERT_TRUE(panel);
    // Below the point, as on X11: the point's pixel and a gap of two.
    EXPECT_EQ(panel->frame.x, 1500) << panel->title;
    EXPECT_EQ(panel->frame.y, 43);
    EXPECT_TRUE(app_->running());
}

} // namespace
} // namespace vantrel::kwin
