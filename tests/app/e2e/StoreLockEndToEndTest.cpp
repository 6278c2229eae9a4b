// The tray application while another program holds the workspace file's lock (`flock` from the
// command line, as a backup script or an editor plug-in would): the application keeps serving its
// panel and its control socket, answers reads from memory, writes the waiting change once the
// lock is free, and refuses it with a message when the lock stays taken.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

class StoreLockEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        home_.emplace("vantrel-lock");
        home_->skipFirstRun();
        environment_ = withVariables(home_->environment(desktop_->environment()), {
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
            {"LANG", "C.UTF-8"},
        });
        file_ = *home_ / "data/Vantrel/workspaces.json";
        lockFile_ = file_.parent_path() / ".workspaces.json.lock";
    }

    void TearDown() override
    {
        holder_.reset();
        app_.reset();
        desktop_.reset();
        if (HasFailure())
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
        home_.reset();
    }

    ProcessResult run(const std::vector<std::string>& argv) { return runProcess(argv, environment_); }

    void startApp()
    {
        app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                              (*home_ / "app.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return run({STATUS_CLIENT_PATH, "--status"}).exitCode == 0; },
                                              std::chrono::seconds(20)))
            << "the application does not answer";
    }

    // Another program takes the lock and keeps it until `release`.
    void holdLock()
    {
        holder_ = std::make_unique<ChildProcess>(std::vector<std::string>{"flock", lockFile_.string(), "sleep", "600"},
                                                 environment_, (*home_ / "flock.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil(
            [&] { return run({"flock", "--nonblock", lockFile_.string(), "true"}).exitCode != 0; },
            std::chrono::seconds(10)))
            << "the lock was not taken";
    }
    void release() { holder_.reset(); }

    std::string status() { return run({STATUS_CLIENT_PATH, "--status"}).out; }

    std::optional<WindowGeometry> panel()
    {
        for (const WindowGeometry& g : visibleWindowsOfClass("layout-vantrel", environment_))
            if (g.width == 280 && g.height > 100)
                return g;
        return std::nullopt;
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    fs::path file_;
    fs::path lockFile_;
    std::unique_ptr<ChildProcess> app_;
    std::unique_ptr<ChildProcess> holder_;
};

TEST_F(StoreLockEndToEnd, HeldLockNeitherFreezesTheAppNorLosesTheChange)
{
    desktop_->createWindow({.wmClass = "Editor", .pid = 5201, .title = "notes.txt", .frame = {60, 80, 700, 500}});
    const ProcessResult saved = run({VANTRELCTL_PATH, "save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    startApp();

    holdLock();
    // A change from the command line waits for the lock inside the application ...
    ChildProcess rename({VANTRELCTL_PATH, "rename", "Desk", "Work"}, environment_, (*home_ / "rename.log").string());
    const std::string waiting = "ほかのプログラムが配置ファイルを使用中です。空くのを待っています…\n";
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return status() == waiting; }, std::chrono::seconds(4)))
        << "status: " << status();

    // ... while reads are answered from memory and the panel opens.
    const ProcessResult listed = run({VANTRELCTL_PATH, "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "Desk\t1\t-\n");
    run({LAYOUT_VANTREL_PATH}); // a second launch opens the running instance's panel
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(4)))
        << "the panel did not open while the change waited";
    EXPECT_TRUE(rename.running()) << "the change gave up while the lock was held: " << readFile(*home_ / "rename.log");
    EXPECT_NE(readFile(file_).find("\"Desk\""), std::string::npos);

    // Once the other program lets go, the waiting change is written.
    release();
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !rename.running(); }, std::chrono::seconds(10)));
    EXPECT_NE(readFile(file_).find("\"Work\""), std::string::npos) << readFile(*home_ / "rename.log");
    EXPECT_EQ(run({VANTRELCTL_PATH, "list"}).out, "Work\t1\t-\n");

    // A lock that stays taken past the patience: the change is refused and said so, nothing lost.
    holdLock();
    const ProcessResult refused = run({VANTRELCTL_PATH, "delete", "Work"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("locked"), std::string::npos) << refused.err;
    EXPECT_EQ(status(), "ほかのプログラムが配置ファイルを使用中のため、変更を保存できませんでした\n");
    EXPECT_NE(readFile(file_).find("\"Work\""), std::string::npos);
    EXPECT_EQ(run({VANTRELCTL_PATH, "list"}).out, "Work\t1\t-\n");
    EXPECT_TRUE(app_->running());
}

} // namespace
} // namespace vantrel::testing
