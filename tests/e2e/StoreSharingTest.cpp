// Many writers on one workspace file: vantrelctl processes on their own and the running tray
// application. Nothing reported saved is lost, the application follows what others write, one
// application runs per display, and a client that stops reading holds up nobody.
#include "cli/ControlProtocol.h"
#include "core/records/WorkspaceJson.h"
#include "core/store/WorkspaceStore.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
namespace Protocol = cli::ControlProtocol;

std::string describe(const ProcessResult& r)
{
    return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

std::set<std::string> namesIn(const fs::path& file)
{
    std::set<std::string> names;
    if (const auto list = core::WorkspaceJson::decode(readFile(file))) {
        for (const auto& workspace : *list)
            names.insert(workspace.name);
    }
    return names;
}

core::Workspace layout(const std::string& name, std::size_t windows = 1, std::size_t titleLength = 8)
{
    core::Workspace workspace;
    workspace.name = name;
    workspace.displaySignature = {"screen"};
    for (std::size_t i = 0; i < windows; ++i)
        workspace.windows.push_back({"org.x", "X", std::string(titleLength, 't'), "screen", {10, 20, 300, 200}});
    return workspace;
}

// One application run on the test's display, in the test's private home.
struct Fixture {
    explicit Fixture(const std::string& prefix, std::optional<std::string> runtime = std::string("home"))
        : home(prefix)
    {
        home.skipFirstRun();
        std::map<std::string, std::string> changes;
        if (!runtime)
            changes["XDG_RUNTIME_DIR"] = ""; // the fallback folder, on both sides
        environment = withVariables(home.environment(desktop.environment()), changes);
        runtimeDir = runtime ? std::optional<std::string>((home / "runtime").string()) : std::nullopt;
        desktop.createWindow({.wmClass = "Editor", .pid = 4701, .title = "doc", .frame = {100, 100, 400, 300}});
    }

    ProcessResult ctl(std::vector<std::string> args) const
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, environment);
    }

    // The request as a client of this display sends it, from this process.
    std::optional<cli::CommandResult> request(const std::vector<std::string>& args) const
    {
        ScopedEnv display("DISPLAY", desktop.displayName());
        ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeDir);
        return Protocol::sendToRunningApp(args);
    }

    bool answers() const
    {
        const auto status = request({"--status"});
        return status && status->exitCode == 0;
    }

#ifdef LAYOUT_VANTREL_PATH
    std::unique_ptr<ChildProcess> launch(const std::string& log) const
    {
        return std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment,
                                              (home / log).string());
    }
#endif

    fs::path file() const { return home / "data" / "Vantrel" / "workspaces.json"; }

    VirtualDesktop desktop;
    PrivateHome home;
    std::vector<std::string> environment;
    std::optional<std::string> runtimeDir;
};

// 8 vantrelctl processes save 25 names each at the same time; the names that exited 0.
std::vector<std::string> saveFromEightWriters(const Fixture& fixture, const std::string& prefix,
                                              std::vector<std::string>& failures)
{
    std::mutex mutex;
    std::vector<std::string> saved;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 8; ++writer) {
        writers.emplace_back([&, writer] {
            for (int n = 0; n < 25; ++n) {
                const std::string name = prefix + "-" + std::to_string(writer) + "-" + std::to_string(n);
                const ProcessResult result = fixture.ctl({"save", name});
                const std::lock_guard lock(mutex);
                if (result.exitCode == 0)
                    saved.push_back(name);
                else
                    failures.push_back(name + ": " + describe(result));
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    return saved;
}

TEST(StoreSharing, ConcurrentSavesLoseNothingWithOrWithoutTheApplication)
{
    Fixture fixture("vantrel-writers");
    std::vector<std::string> failures;

    const auto alone = saveFromEightWriters(fixture, "alone", failures);
    EXPECT_EQ(alone.size(), 200u);
    EXPECT_TRUE(failures.empty()) << failures.front();
    auto inFile = namesIn(fixture.file());
    for (const auto& name : alone)
        EXPECT_TRUE(inFile.contains(name)) << name << " exited 0 but is not in the file";

#ifdef LAYOUT_VANTREL_PATH
    const auto app = fixture.launch("app.log");
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return app->running() && fixture.answers(); }, std::chrono::seconds(30)))
        << readFile(fixture.home / "app.log");

    failures.clear();
    const auto through = saveFromEightWriters(fixture, "app", failures);
    EXPECT_EQ(through.size(), 200u);
    EXPECT_TRUE(failures.empty()) << failures.front();
    inFile = namesIn(fixture.file());
    for (const auto& name : alone)
        EXPECT_TRUE(inFile.contains(name)) << name;
    for (const auto& name : through)
        EXPECT_TRUE(inFile.contains(name)) << name << " exited 0 but is not in the file";
    EXPECT_EQ(fixture.ctl({"list", "--json"}).out, readFile(fixture.file()));
#endif
}

TEST(StoreSharing, TheApplicationFollowsTheFileAndKeepsWhatOthersWrote)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    // Neither side has XDG_RUNTIME_DIR (cron, sudo, ssh): the command still reaches the application.
    Fixture fixture("vantrel-follow", std::nullopt);
    const auto app = fixture.launch("app.log");
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return app->running() && fixture.answers(); }, std::chrono::seconds(30)))
        << readFile(fixture.home / "app.log");
    ASSERT_EQ(fixture.ctl({"save", "Inside"}).exitCode, 0);

    // The application made the folder and the file private.
    struct stat status {};
    ASSERT_EQ(::stat(fixture.file().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(fixture.file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A writer that bypasses the application, and the application's next change at once.
    core::WorkspaceStore(fixture.file()).save(layout("Outside"));
    const auto saved = fixture.ctl({"save", "Inside2"});
    ASSERT_EQ(saved.exitCode, 0) << describe(saved);
    EXPECT_EQ(namesIn(fixture.file()), (std::set<std::string>{"Inside", "Outside", "Inside2"}));

    // Without a change of its own, the application's list follows the file.
    core::WorkspaceStore(fixture.file()).rename("Outside", "Renamed outside");
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] {
        const auto list = fixture.request({"list"});
        return list && list->out.find("Renamed outside\t") != std::string::npos;
    }, std::chrono::seconds(10)));
    const auto deleted = fixture.ctl({"delete", "Inside"});
    EXPECT_EQ(deleted.exitCode, 0) << describe(deleted);
    EXPECT_EQ(namesIn(fixture.file()), (std::set<std::string>{"Renamed outside", "Inside2"}));
#endif
}

TEST(StoreSharing, SimultaneousLaunchesLeaveOneInstance)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    Fixture fixture("vantrel-launches");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<ChildProcess>> apps;
        for (int n = 0; n < 3; ++n)
            apps.push_back(fixture.launch("app-" + std::to_string(round) + "-" + std::to_string(n) + ".log"));
        auto running = [&] {
            return std::count_if(apps.begin(), apps.end(), [](const auto& app) { return app->running(); });
        };
        // The others hand "show panel" to the one that won and end.
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return running() == 1 && fixture.answers(); },
                                              std::chrono::seconds(40)))
            << running() << " instances run";
        EXPECT_EQ(running(), 1);
    }
#endif
}

// A launch from another environment (a terminal without XDG_RUNTIME_DIR, a cron job) looks for
// the instance lock in another folder: it still finds the running instance's and does not start.
TEST(StoreSharing, LaunchesFromDifferentEnvironmentsLeaveOneInstance)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    Fixture fixture("vantrel-environments");
    const auto first = fixture.launch("first.log");
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return fixture.answers(); }, std::chrono::seconds(20)));

    ChildProcess second({LAYOUT_VANTREL_PATH}, withVariables(fixture.environment, {{"XDG_RUNTIME_DIR", ""}}),
                              (fixture.home / "second.log").string());
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !second.running(); },
                                          std::chrono::seconds(30)))
        << "a second instance runs on the display";
    EXPECT_NE(readFile(fixture.home / "second.log").find("layout-vantrel: "), std::string::npos)
        << "it ended without saying why";
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(fixture.answers());
#endif
}

// A copy that moved itself starts the moved copy and then ends; the moved copy waits for it
// instead of handing its start to the copy that is going away.
TEST(StoreSharing, ACopyStartedToReplaceTheRunningOneTakesOver)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    Fixture fixture("vantrel-replace");
    auto old = fixture.launch("old.log");
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return old->running() && fixture.answers(); }, std::chrono::seconds(30)))
        << readFile(fixture.home / "old.log");

    ChildProcess replacement({LAYOUT_VANTREL_PATH}, withVariables(fixture.environment, {{"VANTREL_REPLACING", "1"}}),
                             (fixture.home / "new.log").string());
    // Without waiting it would hand "show panel" to the old copy and end at once.
    EXPECT_FALSE(VirtualDesktop::waitUntil([&] { return !replacement.running(); }, std::chrono::seconds(3)))
        << readFile(fixture.home / "new.log");
    old.reset(); // it ends, as after its move
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return replacement.running() && fixture.answers(); },
                                          std::chrono::seconds(30)))
        << readFile(fixture.home / "new.log");
    EXPECT_TRUE(replacement.running());
#endif
}

// A connected client of the application's socket, from this process.
int connectToApplication(const Fixture& fixture)
{
    const auto key = Protocol::displayKey(fixture.desktop.displayName());
    const fs::path path = fs::path(*fixture.runtimeDir) / "vantrel" / ("control-" + *key);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(StoreSharing, AStalledReaderDoesNotHoldUpAnotherClient)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    Fixture fixture("vantrel-stalled");
    // A list whose answer is far larger than a socket's buffer.
    fs::create_directories(fixture.file().parent_path());
    std::vector<core::Workspace> many;
    for (int n = 0; n < 300; ++n)
        many.push_back(layout("layout " + std::to_string(n), 20, 200));
    std::ofstream(fixture.file(), std::ios::binary) << *core::WorkspaceJson::encode(many);
    const auto app = fixture.launch("app.log");
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return app->running() && fixture.answers(); }, std::chrono::seconds(30)))
        << readFile(fixture.home / "app.log");

    // This client asks for the whole list and then reads nothing.
    const int stalled = connectToApplication(fixture);
    ASSERT_GE(stalled, 0);
    const std::string request = Protocol::encodeRequest({"list", "--json"});
    ASSERT_EQ(::send(stalled, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ::shutdown(stalled, SHUT_WR);
    pollfd answered {stalled, POLLIN, 0};
    ASSERT_EQ(::poll(&answered, 1, 30'000), 1) << "the application began its answer";

    // Another client is answered while the first still holds its unread answer.
    const auto status = fixture.request({"--status"});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 0);
    const auto list = fixture.request({"list"});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->exitCode, 0);

    // The first client's answer was kept for it, whole.
    std::string reply;
    char buffer[65536];
    for (ssize_t got; (got = ::read(stalled, buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    ::close(stalled);
    const auto result = Protocol::decodeReply(reply);
    ASSERT_TRUE(result) << reply.size() << " bytes";
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->out, readFile(fixture.file()));

    // A client that never reads is dropped after a while; the application goes on serving.
    const int gone = connectToApplication(fixture);
    ASSERT_GE(gone, 0);
    ASSERT_EQ(::send(gone, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ::shutdown(gone, SHUT_WR);
    pollfd closed {gone, POLLRDHUP, 0};
    EXPECT_EQ(::poll(&closed, 1, 60'000), 1);
    EXPECT_TRUE(closed.revents & (POLLRDHUP | POLLHUP)) << "the application closed its end";
    ::close(gone);
    EXPECT_TRUE(fixture.answers());
#endif
}

} // namespace
} // namespace vantrel::testing
