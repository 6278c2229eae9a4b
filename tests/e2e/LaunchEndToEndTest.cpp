// `vantrelctl apply --launch` end to end: the real binary under Xvfb + Openbox starts xterm-based
// applications from desktop entries in a private XDG data folder and places their windows.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string describe(const ProcessResult& r)
{
    return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

void writeExecutable(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

// xterm windows that keep the title they were given (no shell inside to change it).
std::vector<std::string> xterm(const std::string& windowClass, const std::string& title,
                               const std::string& geometry = {})
{
    std::vector<std::string> argv{"xterm", "-class", windowClass, "-T", title};
    if (!geometry.empty())
        argv.insert(argv.end(), {"-geometry", geometry});
    argv.insert(argv.end(), {"-e", "sleep", "600"});
    return argv;
}

std::string shellWords(const std::vector<std::string>& argv)
{
    std::string line;
    for (const auto& word : argv)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

class LaunchEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktop = new VirtualDesktop(); }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override
    {
        home_ = std::make_unique<PrivateHome>("vantrel-launch");
        const fs::path applications = *home_ / "data" / "applications";
        fs::create_directories(applications);
        // Alpha opens two windows when it starts; Beta one, and it writes down the startup id it got.
        writeExecutable(*home_ / "alpha.sh", "#!/bin/sh\n" + shellWords(xterm("VantrelAlpha", "one")) + " &\nexec "
                                                + shellWords(xterm("VantrelAlpha", "two")) + "\n");
        writeExecutable(*home_ / "beta.sh", "#!/bin/sh\necho \"$DESKTOP_STARTUP_ID\" > \"$1\"\nexec "
                                               + shellWords(xterm("VantrelBeta", "three")) + "\n");
        std::ofstream(applications / "vantrelalpha.desktop")
            << "[Desktop Entry]\nType=Application\nName=Alpha\nExec=" << (*home_ / "alpha.sh").string()
            << " %U\nStartupNotify=true\n";
        // Found through StartupWMClass, not through its file name.
        std::ofstream(applications / "org.example.beta.desktop")
            << "[Desktop Entry]\nType=Application\nName=Beta\nExec=" << (*home_ / "beta.sh").string() << " "
            << startupIdFile().string() << " %F\nStartupNotify=true\nStartupWMClass=VantrelBeta\n";
    }

    void TearDown() override
    {
        // The started applications are not our children: end them by the pid their windows carry.
        for (const Json& window : listedWindows()) {
            const std::string id = window["id"];
            const int pid = std::atoi(id.c_str());
            if (pid > 0)
                ::kill(pid, SIGTERM);
        }
        VirtualDesktop::waitUntil([&] { return listedWindows().empty(); });
        home_.reset();
    }

    fs::path startupIdFile() const { return *home_ / "startup-id"; }

    // Only the private data folder holds applications.
    std::vector<std::string> environment() const
    {
        return withVariables(home_->environment(desktop->environment()),
                             {{"XDG_DATA_DIRS", (*home_ / "no-system-data").string()}});
    }

    ProcessResult ctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, environment());
    }

    // Without a display vantrelctl on its own could only exit 6: what it answers comes from the
    // running tray application.
    ProcessResult ctlThroughApplication(std::vector<std::string> args)
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, withVariables(environment(), {{"DISPLAY", ""}}));
    }

    // The windows of the test's applications, as `vantrelctl windows --json` lists them.
    Json listedWindows()
    {
        const auto listed = ctl({"windows", "--json"});
        Json ours = Json::array();
        if (listed.exitCode != 0)
            return ours;
        for (const Json& window : Json::parse(listed.out)) {
            if (std::string(window["bundleID"]).starts_with("Vantrel"))
                ours.push_back(window);
        }
        return ours;
    }

    // Starts the clients' windows at frames of their own (the three windows of Alpha and Beta
    // unless told otherwise), saves them as `name`, and closes them.
    Json saveClosedLayout(const std::string& name, const std::vector<std::vector<std::string>>& clients = {
                                                       xterm("VantrelAlpha", "one", "60x20+40+60"),
                                                       xterm("VantrelAlpha", "two", "70x12+700+80"),
                                                       xterm("VantrelBeta", "three", "50x25+300+500"),
                                                   })
    {
        {
            const std::string log = (*home_ / "clients.log").string();
            std::vector<std::unique_ptr<ChildProcess>> running;
            for (const auto& argv : clients)
                running.push_back(std::make_unique<ChildProcess>(argv, environment(), log));
            EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return listedWindows().size() == clients.size(); }));
            const auto saved = ctl({"save", name});
            EXPECT_EQ(saved.exitCode, 0) << describe(saved);
        }
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return listedWindows().empty(); }));
        const auto list = ctl({"list", "--json"});
        return Json::parse(list.out).at(0);
    }

    // Every entry of `layout` is held by exactly one of the test's windows, standing exactly on
    // its saved frame.
    void expectPlacedExactly(const Json& layout)
    {
        const Json live = listedWindows();
        ASSERT_EQ(live.size(), layout["windows"].size()) << live.dump();
        for (const Json& entry : layout["windows"]) {
            SCOPED_TRACE(entry.dump());
            std::size_t found = 0;
            for (const Json& window : live) {
                if (window["bundleID"] == entry["bundleID"] && window["title"] == entry["title"]) {
                    ++found;
                    EXPECT_EQ(window["frame"], entry["relativeFrame"]) << "one display at the origin";
                }
            }
            EXPECT_EQ(found, 1u);
        }
    }

    static VirtualDesktop* desktop;
    std::unique_ptr<PrivateHome> home_;
};

VirtualDesktop* LaunchEndToEnd::desktop = nullptr;

TEST_F(LaunchEndToEnd, StartsTheClosedApplicationsAndPlacesEveryWindowExactly)
{
    const Json layout = saveClosedLayout("Desk");
    ASSERT_EQ(layout["windows"].size(), 3u);

    const auto applied = ctl({"apply", "Desk", "--launch"});

    ASSERT_EQ(applied.exitCode, 0) << describe(applied);
    EXPECT_EQ(applied.out, "Desk: 0ウィンドウを移動、2個のアプリを起動、3ウィンドウを配置\n");
    EXPECT_EQ(applied.err, "");
    expectPlacedExactly(layout);
    // Beta was started with a startup-notification id of its own.
    const std::string startupId = readFile(startupIdFile());
    EXPECT_NE(startupId.find("_TIME"), std::string::npos) << startupId;

    // Everything is open now: a second apply starts nothing.
    const auto again = ctl({"apply", "Desk", "--launch"});
    ASSERT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_EQ(again.out, "Desk: 0ウィンドウを移動、0個のアプリを起動、0ウィンドウを配置\n");
    EXPECT_EQ(listedWindows().size(), 3u);
}

TEST_F(LaunchEndToEnd, AnApplicationWithoutADesktopEntryIsNamedAndNothingIsStarted)
{
    // A window of an application no desktop entry belongs to; the entry lookup refuses ids that
    // would leave the applications folders.
    const auto window = desktop->createWindow({.wmClass = "VantrelGamma", .pid = 4301, .title = "gamma"});
    ASSERT_EQ(ctl({"save", "Gamma"}).exitCode, 0);
    desktop->destroyWindow(window);

    const auto applied = ctl({"apply", "Gamma", "--launch"});

    ASSERT_EQ(applied.exitCode, 0) << describe(applied);
    EXPECT_EQ(applied.out, "Gamma: 0ウィンドウを移動、0個のアプリを起動、0ウィンドウを配置、起動方法が見つからないアプリ: "
                           "VantrelGamma\n");
    EXPECT_NE(applied.err.find("VantrelGamma"), std::string::npos) << applied.err;
    EXPECT_TRUE(listedWindows().empty());
    EXPECT_FALSE(fs::exists(startupIdFile()));
}

TEST_F(LaunchEndToEnd, ApplyWithoutLaunchStartsNothing)
{
    saveClosedLayout("Desk");

    const auto applied = ctl({"apply", "Desk"});

    ASSERT_EQ(applied.exitCode, 0) << describe(applied);
    EXPECT_EQ(applied.out, "Desk: 0ウィンドウを移動\n");
    EXPECT_TRUE(listedWindows().empty());
}

// The same through the running tray application: vantrelctl hands the command over its socket and
// waits for the outcome, which the application sends once the started applications' windows are
// placed; meanwhile the application goes on answering other commands.
TEST_F(LaunchEndToEnd, TheTrayApplicationLaunchesForACommandAndAnswersOthersMeanwhile)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    const Json layout = saveClosedLayout("Desk");
    // Beta brings its window only when the test says so, so the command is still waiting below.
    const fs::path go = *home_ / "go";
    writeExecutable(*home_ / "beta.sh", "#!/bin/sh\nwhile [ ! -e " + go.string() + " ]; do sleep 0.05; done\nexec "
                                           + shellWords(xterm("VantrelBeta", "three")) + "\n");
    home_->skipFirstRun();
    ChildProcess app({LAYOUT_VANTREL_PATH}, environment(), (*home_ / "app.log").string());
    ASSERT_TRUE(VirtualDesktop::waitUntil(
        [&] { return app.running() && ctlThroughApplication({"windows"}).exitCode == 0; }, std::chrono::seconds(20)))
        << "the application did not answer on its control socket:\n"
        << readFile(*home_ / "app.log");

    auto applying = std::async(std::launch::async, [&] { return ctlThroughApplication({"apply", "Desk", "--launch"}); });
    // Alpha's windows are placed while Beta is held back: the command is under way.
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return listedWindows().size() == 2; }, std::chrono::seconds(20)))
        << readFile(*home_ / "app.log");
    const auto listed = ctlThroughApplication({"windows"});
    EXPECT_EQ(listed.exitCode, 0) << describe(listed);
    EXPECT_NE(listed.out.find("VantrelAlpha"), std::string::npos) << listed.out;
    EXPECT_EQ(applying.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "answered before Beta's window came";

    std::ofstream(go).put('\n');
    const ProcessResult applied = applying.get();
    ASSERT_EQ(applied.exitCode, 0) << describe(applied) << readFile(*home_ / "app.log");
    // Word for word what vantrelctl says on its own.
    EXPECT_EQ(applied.out, "Desk: 0ウィンドウを移動、2個のアプリを起動、3ウィンドウを配置\n");
    EXPECT_EQ(applied.err, "");
    expectPlacedExactly(layout);
#endif
}

// A layout that places opening windows: while the tray application runs, the windows of its
// applications started later (here by hand, as a login starts them) go to their entries as they
// open; a window the user moves afterwards stays where the user put it.
TEST_F(LaunchEndToEnd, TheTrayApplicationPlacesWindowsAsTheyOpen)
{
#ifndef LAYOUT_VANTREL_PATH
    GTEST_SKIP() << "the tray application is not built";
#else
    Json layout = saveClosedLayout("Desk");
    const fs::path file = *home_ / "data/Vantrel/workspaces.json";
    Json stored = Json::parse(readFile(file));
    stored.at(0)["placeOpeningWindows"] = true;
    std::ofstream(file) << stored.dump(2) << "\n";
    home_->skipFirstRun();
    ChildProcess app({LAYOUT_VANTREL_PATH}, environment(), (*home_ / "app.log").string());
    ASSERT_TRUE(VirtualDesktop::waitUntil(
        [&] { return app.running() && ctlThroughApplication({"windows"}).exitCode == 0; }, std::chrono::seconds(20)))
        << readFile(*home_ / "app.log");

    const std::string log = (*home_ / "clients.log").string();
    auto frameOf = [&](const std::string& title) {
        for (const Json& window : listedWindows())
            if (window["title"] == title)
                return window["frame"];
        return Json();
    };
    auto entryFrame = [&](const std::string& title) {
        for (const Json& entry : layout["windows"])
            if (entry["title"] == title)
                return entry["relativeFrame"];
        return Json();
    };
    ChildProcess beta(xterm("VantrelBeta", "three", "40x10+900+600"), environment(), log);
    ChildProcess alphaOne(xterm("VantrelAlpha", "one", "40x10+10+700"), environment(), log);
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return frameOf("three") == entryFrame("three"); }, std::chrono::seconds(10)))
        << frameOf("three").dump() << readFile(*home_ / "app.log");
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return frameOf("one") == entryFrame("one"); }, std::chrono::seconds(10)))
        << frameOf("one").dump();

    // The user moves Beta's window; a window that opens after that is placed, and Beta's stays.
    ASSERT_EQ(desktop->run({"xdotool", "search", "--class", "VantrelBeta", "windowmove", "500", "300"}), 0);
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return frameOf("three") != entryFrame("three"); }));
    const Json moved = frameOf("three");
    ChildProcess alphaTwo(xterm("VantrelAlpha", "two", "40x10+10+10"), environment(), log);
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return frameOf("two") == entryFrame("two"); }, std::chrono::seconds(10)))
        << frameOf("two").dump();
    EXPECT_EQ(frameOf("three"), moved);
#endif
}

// An entry with DBusActivatable=true is started the freedesktop way: the session bus starts the
// application's service (here a private bus whose service starts an xterm), not the entry's Exec.
TEST_F(LaunchEndToEnd, ADBusActivatableApplicationIsStartedThroughTheSessionBus)
{
    const fs::path services = *home_ / "dbus-services";
    fs::create_directories(services);
    const fs::path busSocket = *home_ / "bus";
    std::ofstream(*home_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << busSocket.string() << "</listen><servicedir>" << services.string()
        << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    // The service starts the window and leaves (it never takes its bus name, which only makes the
    // bus answer the activation with an error after the window is up).
    writeExecutable(*home_ / "delta-service.sh", "#!/bin/sh\ntouch " + (*home_ / "activated").string() + "\n"
                                                    + shellWords(xterm("VantrelDelta", "four")) + " &\n");
    std::ofstream(services / "org.example.VantrelDelta.service")
        << "[D-BUS Service]\nName=org.example.VantrelDelta\nExec=" << (*home_ / "delta-service.sh").string() << "\n";
    writeExecutable(*home_ / "delta-exec.sh", "#!/bin/sh\ntouch " + (*home_ / "exec-used").string() + "\n");
    std::ofstream(*home_ / "data" / "applications" / "org.example.VantrelDelta.desktop")
        << "[Desktop Entry]\nType=Application\nName=Delta\nExec=" << (*home_ / "delta-exec.sh").string()
        << "\nDBusActivatable=true\nStartupWMClass=VantrelDelta\n";
    ChildProcess bus({"dbus-daemon", "--nofork", "--config-file=" + (*home_ / "bus.conf").string()}, environment(),
                     (*home_ / "bus.log").string());
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return fs::exists(busSocket); })) << readFile(*home_ / "bus.log");

    const Json layout = saveClosedLayout("Delta", {xterm("VantrelDelta", "four", "40x10+500+300")});
    const auto applied = runProcess({VANTRELCTL_PATH, "apply", "Delta", "--launch"},
                                    withVariables(environment(), {{"DBUS_SESSION_BUS_ADDRESS",
                                                                   "unix:path=" + busSocket.string()}}));

    ASSERT_EQ(applied.exitCode, 0) << describe(applied);
    EXPECT_EQ(applied.out, "Delta: 0ウィンドウを移動、1個のアプリを起動、1ウィンドウを配置\n");
    EXPECT_TRUE(fs::exists(*home_ / "activated")) << readFile(*home_ / "bus.log");
    EXPECT_FALSE(fs::exists(*home_ / "exec-used")) << "the entry's Exec was run instead";
    expectPlacedExactly(layout);
}

} // namespace
} // namespace vantrel::testing
