// The tray application on a real headless GNOME Shell with our extension: it picks GNOME when
// org.gnome.Shell is on the bus, lists and places through the extension (vantrelctl hands it the
// commands over the control socket of the Wayland session), and a layout's shortcut pressed on
// the keyboard applies the layout through the extension's slots.
#include "cli/WaitingQueue.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/GnomeSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

namespace vantrel::gnome {
namespace {

using Clock = std::chrono::steady_clock;

const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
{
    // Returns the first window with that title, as a pointer into `windows`. The pointer is valid
    // only while that vector is unchanged.
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = Clock::now() + limit;
    // `done` runs at least once, and the deadline is checked only after a false answer. A
    // condition that becomes true just before the limit still passes.
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class GnomeAppTest : public ::testing::Test {
protected:
    GnomeAppTest()
        : session_({"/proc/self/exe", VANTRELCTL_PATH, LAYOUT_VANTREL_PATH})
    {
    }

    void SetUp() override
    {
        // The session is entered before the channel to the shell opens. If opening fails, the test
        // stops with the channel's own problem text.
        session_.enter();
        home_.skipFirstRun();
        channel_ = std::make_unique<GnomeShellChannel>(queue_);
        ASSERT_TRUE(channel_->open()) << channel_->problem();
        hand_ = std::make_unique<platform::ChannelWindowBackend>(*channel_, false);
    }

    void TearDown() override
    {
        // The application's log is printed only for a failed test, to keep passing runs quiet.
        if (HasFailure())
            std::cerr << "application output:\n" << testing::readFile(home_ / "app.log") << "\n";
    }

    // Starts the application on Qt's `platform`; ready once its control socket is there.
    void startApp(const std::string& platform = "offscreen")
    {
        // The session's variables are layered under the private home, then overridden.
        // `vantrelctl` reuses `environment_`, so it must run after `startApp`, or it gets an empty
        // environment.
        environment_ = testing::withVariables(home_.environment(session_.environment()),
                                              {{"XDG_RUNTIME_DIR", session_.runtimeFolder().string()},
                                               {"QT_QPA_PLATFORM", platform}});
        app_ = std::make_unique<testing::ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                                       (home_ / "app.log").string());
        const auto socket = session_.runtimeFolder() / "vantrel" / "control-wl-wayland-0";
        // The poll also stops if the application exits early. The second assertion then tells an
        // exit apart from a socket that is present.
        ASSERT_TRUE(pollUntil([&] { return std::filesystem::exists(socket) || !app_->running(); }));
        ASSERT_TRUE(std::filesystem::exists(socket));
    }

    // Lists until the windows are there and rest (GNOME Shell places a window just shown).
    std::vector<core::LiveWindow> waitForWindows(std::size_t count)
    {
        std::vector<core::LiveWindow> windows, previous;
        pollUntil([&] {
            // The listing is stable once two consecutive listings have the same size, at least
            // `count`, and equal frames in order.
            previous = std::exchange(windows, hand_->liveWindows());
            return windows.size() >= count && windows.size() == previous.size()
                && std::equal(windows.begin(), windows.end(), previous.begin(),
                              [](const auto& a, const auto& b) { return a.frame == b.frame; });
        });
        // On timeout the last listing is still returned, so callers check its size, as the test
        // below does at the first assertion.
        return windows;
    }

    testing::ProcessResult vantrelctl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{VANTRELCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::runProcess(argv, environment_);
    }

    testing::GnomeSession session_;
    testing::PrivateHome home_{"vantrel-gnome-app"};
    std::vector<std::string> environment_;
    std::unique_ptr<testing::ChildProcess> app_;
    cli::WaitingQueue queue_;
    std::unique_ptr<GnomeShellChannel> channel_;
    std::unique_ptr<platform::ChannelWindowBackend> hand_;
};

TEST_F(GnomeAppTest, TheTrayApplicationListsPlacesAndAnswersItsShortcut)
{
    session_.openWindow(testing::GnomeSession::Kind::waylandGtk, "Wayland notes");
    session_.openWindow(testing::GnomeSession::Kind::xwaylandGtk, "Xwayland notes");
    const auto windows = waitForWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(startApp());

    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.out.find("Desk: 2"), std::string::npos) << saved.out;
    const auto displace = [&] {
        // The report must show both windows moved and every other field at its default, so a
        // window not placed fails the test.
        ASSERT_EQ(hand_->setFrames({{*titled(windows, "Wayland notes"), {500, 300, 300, 250}},
                                    {*titled(windows, "Xwayland notes"), {1500, 350, 320, 260}}}),
                  (core::MoveReport{.moved = 2}));
    };
    // Frames are compared with those listed before the save, by title. A window missing from the
    // current listing fails the check.
    const auto inPlace = [&] {
        const auto now = hand_->liveWindows();
        return std::all_of(windows.begin(), windows.end(), [&](const core::LiveWindow& w) {
            return titled(now, w.title) && titled(now, w.title)->frame == w.frame;
        });
    };
    // A fresh listing, whose result is discarded, comes before each displacement.
    hand_->liveWindows();
    displace();
    const auto applied = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("Desk: 2"), std::string::npos) << applied.out;
    // `apply` is checked once, right after `vantrelctl` returns, with no polling.
    EXPECT_TRUE(inPlace());

    // The layout's shortcut, pressed on the keyboard (Mutter's remote desktop input).
    const auto assigned = vantrelctl({"shortcut", "Desk", "shift+super+1"});
    ASSERT_EQ(assigned.exitCode, 0) << assigned.err << assigned.out;
    hand_->liveWindows();
    displace();
    const auto keys = session_.run({"/usr/bin/python3", VANTREL_GNOME_KEYS, "ffeb", "ffe1", "31"});
    ASSERT_EQ(keys.exitCode, 0) << keys.err;
    // The shortcut is handled asynchronously by the application, so the result is polled for up to
    // ten seconds.
    EXPECT_TRUE(pollUntil(inPlace, std::chrono::seconds(10)));
    // The application must still be running after handling the key press.
    EXPECT_TRUE(app_->running());
}

// The panel opens where the tray's host says the icon was clicked: the extension moves the
// application's own Wayland window there (Qt cannot place it).
TEST_F(GnomeAppTest, ThePanelOpensWhereTheIconWasClicked)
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
    // This test runs on Qt's Wayland platform, so the panel is a real Wayland window the extension
    // can list and move.
    ASSERT_NO_FATAL_FAILURE(startApp("wayland"));
    const std::string item = line(2);
    // `rfind` with a start of 0 tests for the prefix only.
    ASSERT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << testing::readFile(hostLog);
    // Activate is sent to the item the host saw registered, with the click coordinates 1500 and
    // 40.
    const auto clicked = testing::runProcess({"dbus-send", "--session", "--type=method_call", "--dest=" + item,
                                              "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate",
                                              "int32:1500", "int32:40"},
                                             environment_);
    ASSERT_EQ(clicked.exitCode, 0) << clicked.err;
    std::vector<core::LiveWindow> windows;
    auto findPanel = [&]() -> const core::LiveWindow* {
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [](const auto& w) { return w.title.rfind("Layout Vantrel ", 0) == 0; });
        return it == windows.end() ? nullptr : &*it;
    };
    // The poll ends once a window titled with the panel prefix lists x 1500; `findPanel` searches
    // the latest listing each time.
    pollUntil([&] {
        windows = hand_->liveWindows();
        return findPanel() && findPanel()->frame.x == 1500;
    });
    const auto* panel = findPanel();
    // The poll may have timed out, so the panel's presence is asserted before its frame is read.
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame.x, 1500) << panel->title;
    EXPECT_EQ(panel->frame.y, 43);
    EXPECT_TRUE(app_->running());
}

} // namespace
} // namespace vantrel::gnome
