// A key combination that types — a bare key, or Shift with a letter — must never be grabbed by the
// running application, however it reached the workspace file: a grab takes the key away from every
// other program, so typing "banana" would give "bnn".
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

constexpr std::uint32_t keysymA = 0x61;
constexpr std::uint32_t keysymOne = 0x31;
constexpr std::uint16_t shiftMask = 1;     // X's ShiftMask
constexpr std::uint16_t controlMod1 = 4 | 8; // ControlMask | Mod1Mask (Alt)

TEST(AppShortcutGrab, ACombinationThatTypesFromTheFileIsNeverGrabbed)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    VirtualDesktop desktop;
    const PrivateHome home("vantrel-typing-grab");
    const auto environment = home.environment(desktop.environment());
    auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, environment);
    };

    desktop.createWindow({.wmClass = "Editor", .pid = 4701, .title = "doc", .frame = {120, 140, 500, 400}});
    for (const char* name : {"Bare", "Shifted", "Fine"})
        ASSERT_EQ(ctl({"save", name}).exitCode, 0);
    ASSERT_EQ(ctl({"shortcut", "Fine", "ctrl+alt+1"}).exitCode, 0);
    // The command line refuses Shift+A; a hand edit can still write it.
    EXPECT_EQ(ctl({"shortcut", "Shifted", "shift+a"}).exitCode, 2);

    const auto file = home / "data" / "Vantrel" / "workspaces.json";
    auto workspaces = nlohmann::json::parse(readFile(file));
    for (auto& workspace : workspaces) {
        if (workspace["name"] == "Bare")
            workspace["hotKey"] = {{"keyCode", 0}, {"modifiers", 0}};
        if (workspace["name"] == "Shifted")
            workspace["hotKey"] = {{"keyCode", 0}, {"modifiers", 512}};
    }
    std::ofstream(file) << workspaces.dump(2);

    ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (home / "app.log").string());
    // The application's own shortcut shows that it has registered its shortcuts.
    const bool registered = VirtualDesktop::waitUntil(
        [&] { return app.running() && desktop.keyIsGrabbed(keysymOne, controlMod1); }, std::chrono::seconds(20));
    ASSERT_TRUE(registered) << "the application did not grab Ctrl+Alt+1:\n" << readFile(home / "app.log");

    EXPECT_FALSE(desktop.keyIsGrabbed(keysymA, 0)) << "the bare A key was taken from typing";
    EXPECT_FALSE(desktop.keyIsGrabbed(keysymA, shiftMask)) << "Shift+A was taken from typing";
#endif
}

} // namespace
} // namespace vantrel::testing
