// The tray application on a real headless sway: moves that settle from its event loop,
// vantrelctl handing commands to it over the control socket of the Wayland session, and a
// layout's shortcut typed on the keyboard.
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayTree.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/SwaySession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace vantrel::sway {
namespace {

using testing::SwaySession;
using Clock = std::chrono::steady_clock;

// Waits until the application opened its control socket for the session's Wayland display, which
// it does once it has read its layouts; false when it did not within 30 s.
bool waitForControlSocket(const SwaySession& session, testing::ChildProcess& app)
{
    std::filesystem::path socket;
    for (const std::string& entry : session.environment()) {
        if (entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            socket = session.runtimeFolder() / "vantrel" / ("control-wl-" + entry.substr(16));
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(socket) && app.running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(socket);
}

TEST(SwayAppTest, TheTrayApplicationSavesAndAppliesOverTheIpcSocket)
{
    SwaySession session;
    session.openWindow(SwaySession::Kind::waylandGtk, "Float Wayland");
    session.openWindow(SwaySession::Kind::xwaylandGtk, "Tiled Xwayland");
    testing::PrivateHome home("vantrel-sway-app");
    home.skipFirstRun();
    const auto environment = testing::withVariables(home.environment(session.environment()),
                                                    {{"XDG_RUNTIME_DIR", session.runtimeFolder().string()},
                                                     {"QT_QPA_PLATFORM", "offscreen"}});
    testing::ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (home.path() / "app.log").string());
    ASSERT_TRUE(waitForControlSocket(session, app)) << testing::readFile(home.path() / "app.log");

    SwayIpc ipc(session.socket());
    SwayTree before;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while ((before = SwayTree::read(ipc).value_or(SwayTree{})).windows.size() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(before.windows.size(), 2u);

    auto vantrelctl = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{VANTRELCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::runProcess(argv, environment);
    };
    const auto saved = vantrelctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.out.find("Desk: 2"), std::string::npos) << saved.out;

    ASSERT_TRUE(commandSucceeded(*ipc.command("[title=\"^Float Wayland\"] resize set width 300 px height 250 px, "
                                              "move absolute position 1500 300")));
    ASSERT_TRUE(commandSucceeded(*ipc.command("[title=\"^Tiled Xwayland\"] move container to workspace 2")));
    const auto applied = vantrelctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("Desk: 2"), std::string::npos) << applied.out;
    const SwayTree after = *SwayTree::read(ipc);
    for (const SwayWindow& window : before.windows) {
        SCOPED_TRACE(window.title);
        const auto it = std::find_if(after.windows.begin(), after.windows.end(),
                                     [&](const SwayWindow& w) { return w.title == window.title; });
        ASSERT_NE(it, after.windows.end());
        EXPECT_EQ(it->output, window.output);
        EXPECT_EQ(it->floating, window.floating);
        if (window.floating) {
            EXPECT_EQ(it->frame, window.frame);
        }
    }
    const auto again = vantrelctl({"apply", "Desk"});
    EXPECT_NE(again.out.find("Desk: 0"), std::string::npos) << again.out;

    // The layout's shortcut, typed on the keyboard: the application applies it.
    const auto assigned = vantrelctl({"shortcut", "Desk", "super+1"});
    ASSERT_EQ(assigned.exitCode, 0) << assigned.err << assigned.out;
    ASSERT_TRUE(commandSucceeded(*ipc.command("[title=\"^Float Wayland\"] move absolute position 900 400")));
    const auto floating = std::find_if(before.windows.begin(), before.windows.end(),
                                       [](const SwayWindow& w) { return w.title == "Float Wayland"; });
    ASSERT_NE(floating, before.windows.end());
    const auto typed = session.runAsUser({"wtype", "-M", "logo", "1", "-m", "logo"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    deadline = Clock::now() + std::chrono::seconds(10);
    auto frameNow = [&] {
        const SwayTree now = SwayTree::read(ipc).value_or(SwayTree{});
        const auto it = std::find_if(now.windows.begin(), now.windows.end(),
                                     [](const SwayWindow& w) { return w.title == "Float Wayland"; });
        return it == now.windows.end() ? core::Rect{} : it->frame;
    };
    while (frameNow() != floating->frame && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(frameNow(), floating->frame) << testing::readFile(home.path() / "app.log");
    EXPECT_TRUE(app.running());
}

// A layout that places opening windows: a window of its application that opens while the
// application runs (tiled, as sway opens it) is floated and put at its entry's frame.
TEST(SwayAppTest, AWindowThatOpensLaterIsPlacedAsItOpens)
{
    SwaySession session;
    session.openWindow(SwaySession::Kind::waylandGtk, "Late notes");
    testing::PrivateHome home("vantrel-sway-opening");
    home.skipFirstRun();
    const auto environment = testing::withVariables(home.environment(session.environment()),
                                                    {{"XDG_RUNTIME_DIR", session.runtimeFolder().string()},
                                                     {"QT_QPA_PLATFORM", "offscreen"}});
    SwayIpc ipc(session.socket());
    auto late = [&]() -> std::optional<SwayWindow> {
        const SwayTree tree = SwayTree::read(ipc).value_or(SwayTree{});
        for (const SwayWindow& window : tree.windows)
            if (window.title == "Late notes")
                return window;
        return std::nullopt;
    };
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!late() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(late());
    // sway opened it tiled, and its client may still commit the tile's size after it was floated,
    // which undoes the resize: asked again until the layout holds the size asked for.
    const core::Rect wanted{200, 150, 400, 300};
    const auto file = home.path() / "data/Vantrel/workspaces.json";
    nlohmann::json savedFrame;
    for (int attempt = 0; attempt < 10 && savedFrame != nlohmann::json{{200, 150}, {400, 300}}; ++attempt) {
        ASSERT_TRUE(commandSucceeded(*ipc.command("[title=\"^Late notes\"] floating enable, resize set width 400 px "
                                                  "height 300 px, move absolute position 200 150")));
        deadline = Clock::now() + std::chrono::seconds(2);
        std::optional<SwayWindow> now;
        while (!((now = late()) && now->frame == wanted) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto save = testing::runProcess({VANTRELCTL_PATH, "save", "Desk", "--overwrite"}, environment);
        ASSERT_EQ(save.exitCode, 0) << save.err;
        savedFrame = nlohmann::json::parse(testing::readFile(file)).at(0).at("windows").at(0).at("relativeFrame");
    }
    ASSERT_EQ(savedFrame, (nlohmann::json{{200, 150}, {400, 300}}));
    ASSERT_TRUE(commandSucceeded(*ipc.command("[title=\"^Late notes\"] kill")));
    deadline = Clock::now() + std::chrono::seconds(10);
    while (late() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_FALSE(late());

    nlohmann::json stored = nlohmann::json::parse(testing::readFile(file));
    stored.at(0)["placeOpeningWindows"] = true;
    std::ofstream(file) << stored.dump(2) << "\n";
    testing::ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (home.path() / "app.log").string());
    // Once it answers, the application follows Desk.
    ASSERT_TRUE(waitForControlSocket(session, app)) << testing::readFile(home.path() / "app.log");

    session.openWindow(SwaySession::Kind::waylandGtk, "Late notes");
    std::optional<SwayWindow> placed;
    deadline = Clock::now() + std::chrono::seconds(15);
    while (!((placed = late()) && placed->floating && placed->frame == wanted) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(placed.has_value()) << testing::readFile(home.path() / "app.log");
    EXPECT_TRUE(placed->floating);
    EXPECT_EQ(placed->frame, wanted) << testing::readFile(home.path() / "app.log");
}

// The panel, a Wayland window that Qt cannot place, is floated and put at the top of the first
// output over sway's IPC (with no tray here, where Qt's stand-in icon says it is). Left to sway it
// would be tiled, filling the output.
TEST(SwayAppTest, ThePanelIsPlacedOverTheIpcSocket)
{
    SwaySession session;
    testing::PrivateHome home("vantrel-sway-panel");
    home.skipFirstRun();
    const auto environment = testing::withVariables(home.environment(session.environment()),
                                                    {{"XDG_RUNTIME_DIR", session.runtimeFolder().string()},
                                                     {"QT_QPA_PLATFORM", "wayland"}});
    testing::ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (home.path() / "app.log").string());
    ASSERT_TRUE(waitForControlSocket(session, app)) << testing::readFile(home.path() / "app.log");

    // A second start asks the running application to show its panel.
    const auto asked = testing::runProcess({LAYOUT_VANTREL_PATH}, environment);
    ASSERT_EQ(asked.exitCode, 0) << asked.err;
    SwayIpc ipc(session.socket());
    auto panel = [&]() -> std::optional<SwayWindow> {
        const SwayTree tree = SwayTree::read(ipc).value_or(SwayTree{});
        for (const SwayWindow& window : tree.windows)
            if (window.title.rfind("Layout Vantrel", 0) == 0 && window.frame.width > 200)
                return window;
        return std::nullopt;
    };
    std::optional<SwayWindow> shown;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // Floated, Qt may still draw one frame at the tile's size it was configured with before; the
    // panel's own width follows a moment later.
    auto placed = [](const SwayWindow& w) { return w.floating && w.frame.y < 100 && w.frame.width < 400; };
    while (!((shown = panel()) && placed(*shown)) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(shown.has_value()) << testing::readFile(home.path() / "app.log");
    EXPECT_TRUE(shown->floating) << testing::readFile(home.path() / "app.log");
    EXPECT_EQ(shown->output, "HEADLESS-1");
    EXPECT_LT(shown->frame.y, 100);
    // Floating at its own width, not a tile's.
    EXPECT_LT(shown->frame.width, 400);
    EXPECT_TRUE(app.running());
}

} // namespace
} // namespace vantrel::sway
