// While the tray application runs, vantrelctl hands its commands to it: the application's store
// writes the file and the application's X connection moves the windows. Shown by running
// vantrelctl without a display — on its own it could only answer with exit status 6.
#include "cli/ControlProtocol.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using core::Rect;

std::string describe(const ProcessResult& r)
{
    return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

TEST(AppHandoff, RunningApplicationCarriesOutTheCommands)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    VirtualDesktop desktop;
    const PrivateHome home("vantrel-handoff");
    const auto environment = home.environment(desktop.environment());
    // vantrelctl runs with no display at all.
    const auto withoutDisplay = withVariables(environment, {{"DISPLAY", ""}});
    auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, withoutDisplay);
    };

    const auto window = desktop.createWindow({.wmClass = "Editor", .pid = 4601, .title = "doc", .frame = {120, 140, 500, 400}});
    ASSERT_EQ(ctl({"windows"}).exitCode, 6) << "without the application there is no display";

    // What vantrelctl on its own kept of an apply before the application started is not undone
    // by the application: it drops the record when it starts.
    const fs::path undoRecord =
        home / "runtime" / "vantrel" / ("undo-" + cli::ControlProtocol::displayKey(desktop.displayName()).value() + ".json");
    fs::create_directories(undoRecord.parent_path());
    fs::permissions(undoRecord.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(undoRecord) << R"({"name":"Old","windows":[{"before":{"id":"4601:0","bundleID":"Editor","appName":"",)"
                                 R"("title":"doc","frame":[0,0,500,400]},"leftAt":[120,140,500,400]}]})";

    ChildProcess app({LAYOUT_VANTREL_PATH}, environment, (home / "app.log").string());
    const bool answering = VirtualDesktop::waitUntil(
        [&] { return app.running() && ctl({"windows"}).exitCode == 0; }, std::chrono::seconds(20));
    ASSERT_TRUE(answering) << "the application did not answer on its control socket:\n"
                           << readFile(home / "app.log");

    const auto saved = ctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << describe(saved);
    EXPECT_EQ(saved.out, "Desk: 1ウィンドウを保存\n");
    const auto list = ctl({"list", "--json"});
    EXPECT_EQ(list.out, readFile(home / "data" / "Vantrel" / "workspaces.json"));

    ASSERT_TRUE(desktop.moveTo(window, {700, 500, 500, 400}));
    const auto applied = ctl({"apply", "Desk"});
    EXPECT_EQ(applied.out, "Desk: 1ウィンドウを移動\n") << describe(applied);
    EXPECT_EQ(desktop.frameOf(window), (Rect{120, 140, 500, 400}));
    EXPECT_FALSE(fs::exists(undoRecord));

    // The application keeps the record of its apply in memory: undo goes through it too.
    const auto undone = ctl({"undo"});
    EXPECT_EQ(undone.out, "Desk: 適用を元に戻しました（1ウィンドウ）\n") << describe(undone);
    EXPECT_EQ(desktop.frameOf(window), (Rect{700, 500, 500, 400}));
    EXPECT_EQ(ctl({"undo"}).exitCode, 9);

    // Exit statuses and error sentences come back unchanged.
    const auto missing = ctl({"apply", "Nope"});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.err.find("「Nope」という名前の配置はありません"), std::string::npos) << describe(missing);
    const auto exists = ctl({"save", "desk"});
    EXPECT_EQ(exists.exitCode, 3);
#endif
}

} // namespace
} // namespace vantrel::testing
