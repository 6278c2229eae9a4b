// The tray application under conditions other programs make for it: another program holding the
// workspace file's lock (`flock` from the command line, as a backup script or an editor plug-in
// would), and clients that connect to its control socket and never finish. The application keeps
// serving its panel and its control socket throughout.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

class HostileConditions : public ::testing::Test {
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
        // flock(1) on a descriptor of the process that then sleeps: ending it releases the lock.
        holder_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"sh", "-c", "exec 9>>\"$0\" && flock 9 && exec sleep 600", lockFile_.string()},
            environment_, (*home_ / "flock.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil(
            [&] { return run({"flock", "--nonblock", lockFile_.string(), "true"}).exitCode != 0; },
            std::chrono::seconds(10)))
            << "the lock was not taken";
    }
    void release() { holder_.reset(); }

    // The application's control socket, as vantrelctl finds it.
    fs::path controlSocket() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(*home_ / "runtime")) {
            if (entry.is_socket())
                return entry.path();
        }
        return {};
    }

    std::string status() { return run({STATUS_CLIENT_PATH, "--status"}).out; }

    std::optional<WindowGeometry> panel()
    {
        return panelAmong(visibleWindowsOfClass("layout-vantrel", environment_));
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    fs::path file_;
    fs::path lockFile_;
    std::unique_ptr<ChildProcess> app_;
    std::unique_ptr<ChildProcess> holder_;
};

// The waiting change is written once the lock is free; reads are answered from memory meanwhile;
// a lock that stays taken refuses the change with a message.
TEST_F(HostileConditions, HeldLockNeitherFreezesTheAppNorLosesTheChange)
{
    desktop_->createWindow({.wmClass = "Editor", .pid = 5201, .title = "notes.txt", .frame = {60, 80, 700, 500}});
    const ProcessResult saved = run({VANTRELCTL_PATH, "save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    startApp();

    holdLock();
    // A change from the command line waits for the lock inside the application ...
    const std::string waiting = "ほかのプログラムが配置ファイルを使用中です。空くのを待っています…\n";
    {
        ChildProcess rename({VANTRELCTL_PATH, "rename", "Desk", "Work"}, environment_, (*home_ / "rename.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return status() == waiting; }, std::chrono::seconds(4)))
            << "status: " << status();

        // ... while reads are answered from memory.
        const ProcessResult listed = run({VANTRELCTL_PATH, "list"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.out, "Desk\t1\t-\n");
        EXPECT_TRUE(rename.running()) << "the change gave up while the lock was held: " << readFile(*home_ / "rename.log");
        EXPECT_NE(readFile(file_).find("\"Desk\""), std::string::npos);

        // Once the other program lets go, the waiting change is written.
        release();
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !rename.running(); }, std::chrono::seconds(10)));
    }
    EXPECT_NE(readFile(file_).find("\"Work\""), std::string::npos) << readFile(*home_ / "rename.log");
    EXPECT_EQ(run({VANTRELCTL_PATH, "list"}).out, "Work\t1\t-\n");

    // A lock that stays taken past the patience: the panel opens meanwhile; the change is refused
    // and said so, nothing is lost.
    holdLock();
    {
        ChildProcess refused({VANTRELCTL_PATH, "delete", "Work"}, environment_, (*home_ / "delete.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return status() == waiting; }, std::chrono::seconds(4)))
            << "status: " << status();
        run({LAYOUT_VANTREL_PATH}); // a second launch opens the running instance's panel
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(10)))
            << "the panel did not open while the change waited";
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !refused.running(); }, std::chrono::seconds(20)));
    }
    EXPECT_NE(readFile(*home_ / "delete.log").find("を5秒間ロックしていたため、変更は保存されませんでした"), std::string::npos)
        << readFile(*home_ / "delete.log");
    EXPECT_EQ(status(), "ほかのプログラムが配置ファイルを使用中のため、変更を保存できませんでした\n");
    EXPECT_NE(readFile(file_).find("\"Work\""), std::string::npos);
    EXPECT_EQ(run({VANTRELCTL_PATH, "list"}).out, "Work\t1\t-\n");
    EXPECT_TRUE(app_->running());
}

// Clients that connect and never send their request: far more of them than the application has
// file descriptors. The oldest are dropped; the socket keeps answering.
TEST_F(HostileConditions, StalledClientsNeverUseUpTheControlSocket)
{
    // Few descriptors for the application, so that a few hundred clients would use them up.
    app_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"prlimit", "--nofile=256:256", LAYOUT_VANTREL_PATH}, environment_,
        (*home_ / "app.log").string());
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return run({STATUS_CLIENT_PATH, "--status"}).exitCode == 0; },
                                          std::chrono::seconds(20)));
    const fs::path socketPath = controlSocket();
    ASSERT_FALSE(socketPath.empty());

    std::vector<int> stalled;
    for (int i = 0; i < 400; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            continue;
        }
        ::send(fd, "[\"li", 4, MSG_NOSIGNAL); // half a request, never finished
        stalled.push_back(fd);
    }
    EXPECT_FALSE(stalled.empty());

    // The application answers while the stalled clients are still connected.
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return run({STATUS_CLIENT_PATH, "--status"}).exitCode == 0; },
                                          std::chrono::seconds(10)))
        << "the control socket no longer answers";
    const ProcessResult saved = run({VANTRELCTL_PATH, "save", "Desk"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(readFile(file_).find("\"Desk\""), std::string::npos) << "the application could not open its file";
    for (const int fd : stalled)
        ::close(fd);
    EXPECT_TRUE(app_->running());
}

// Another local user made the fallback folder of the control socket first (`/tmp/vantrel-UID`,
// where a launch without XDG_RUNTIME_DIR keeps the instance lock): the application cannot lock
// its display safely there and does not start, rather than run unseen beside another instance.
// The application runs as a user of its own for this, so that the folder of the user running the
// tests is left alone.
TEST_F(HostileConditions, FolderMadeByAnotherUserRefusesTheStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the application as another user";
    const uid_t user = 60000 + static_cast<uid_t>(::getpid() % 5000);
    const fs::path folder = "/tmp/vantrel-" + std::to_string(user);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_TRUE(fs::create_directory(folder));
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);

    const auto environment = withVariables(environment_, {{"XDG_RUNTIME_DIR", ""}, {"HOME", "/nonexistent"}});
    const ProcessResult started = runProcess({"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                                              "--clear-groups", LAYOUT_VANTREL_PATH},
                                             environment);
    struct stat after {};
    const bool stillTheirs = ::lstat(folder.c_str(), &after) == 0 && after.st_uid == nobody;
    const bool stillEmpty = fs::is_empty(folder, ignored);
    fs::remove_all(folder, ignored);

    EXPECT_EQ(started.exitCode, 1) << started.err;
    EXPECT_NE(started.err.find("layout-vantrel: 起動できません。インスタンスのロックを安全な場所に置けません（" + folder.string()
                               + " belongs to another user）"),
              std::string::npos)
        << started.err;
    EXPECT_TRUE(stillTheirs && stillEmpty) << "the other user's folder was changed";
}

} // namespace
} // namespace vantrel::testing
