// The GNOME backend against a real headless GNOME Shell 43 with Xwayland and our extension loaded
// by it: Wayland-native and Xwayland GTK windows, Mutter's monitors, shortcuts pressed through
// Mutter's remote desktop interface. One shell for the suite (the suite runs as its own process).
#include "cli/WaitingQueue.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/common/Edid.h"
#include "platform/gnome/GnomeExtensionSetup.h"
#include "platform/gnome/GnomeKeyGrabs.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/MutterDisplays.h"
#include "tests/support/RestackCheck.h"
#include "tests/support/GnomeSession.h"

#include "core/shortcuts/KeyCombo.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace vantrel::gnome {
namespace {

namespace fs = std::filesystem;
using platform::ChannelWindowBackend;
using testing::GnomeSession;
using Clock = std::chrono::steady_clock;

const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const core::LiveWindow& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

bool eventually(const std::function<bool()>& holds, std::chrono::seconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(30))
{
    const auto deadline = Clock::now() + limit;
    do {
        if (holds())
            return true;
        std::this_thread::sleep_for(interval);
    } while (Clock::now() < deadline);
    return holds();
}

class GnomeBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This test program may drive the extension; the programs of the session (gdbus …) may not.
        session_ = new GnomeSession({"/proc/self/exe", VANTRELCTL_PATH});
        session_->enter();
        session_->openWindow(GnomeSession::Kind::waylandGtk, "Wayland notes");
        session_->openWindow(GnomeSession::Kind::xwaylandGtk, "Xwayland notes");
    }
    static void TearDownTestSuite()
    {
        // Whatever the tests did, our extension's JavaScript raised nothing in the shell.
        const std::string log = session_->shellLog();
        EXPECT_EQ(log.find("layout-vantrel@layoutvantrel.org/"), std::string::npos) << log;
        delete session_;
        session_ = nullptr;
    }

    void SetUp() override
    {
        channel_ = std::make_unique<GnomeShellChannel>(queue_);
        ASSERT_TRUE(eventually([&] { return channel_->open(); })) << channel_->problem();
        backend_ = std::make_unique<ChannelWindowBackend>(*channel_);
        waitForTitles({"Wayland notes", "Xwayland notes"});
    }

    // Lists until every title is there and the windows have come to rest: GNOME Shell places a
    // window that has just been mapped once it is shown, over any move asked before.
    std::vector<core::LiveWindow> waitForTitles(const std::vector<std::string>& titles)
    {
        std::vector<core::LiveWindow> windows;
        std::vector<core::LiveWindow> previous;
        const bool found = eventually(
            [&] {
                previous = std::exchange(windows, backend_->liveWindows());
                return std::all_of(titles.begin(), titles.end(), [&](const std::string& t) {
                    return titled(windows, t) && titled(previous, t) && titled(windows, t)->frame == titled(previous, t)->frame;
                });
            },
            std::chrono::seconds(30), std::chrono::milliseconds(300));
        if (!found)
            ADD_FAILURE() << "windows did not appear";
        return windows;
    }

    bool waitUntil(const std::string& title, const std::function<bool(const core::LiveWindow*)>& holds)
    {
        return eventually([&] { return holds(titled(backend_->liveWindows(), title)); });
    }

    static GnomeSession* session_;
    cli::WaitingQueue queue_;
    std::unique_ptr<GnomeShellChannel> channel_;
    std::unique_ptr<ChannelWindowBackend> backend_;
};

GnomeSession* GnomeBackendTest::session_ = nullptr;

TEST_F(GnomeBackendTest, ListsWaylandAndXwaylandWindowsAlike)
{
    EXPECT_EQ(channel_->extensionVersion(), GnomeShellChannel::bridgeVersion);
    const auto windows = backend_->liveWindows();
    struct Case {
        const char* title;
        const char* bundle;
    };
    // A Wayland window is known by its application id; an Xwayland one by its WM_CLASS class, as
    // on X11.
    for (const Case& c : {Case{"Wayland notes", "kwin_gtk_window.py"}, Case{"Xwayland notes", "Kwin_gtk_window.py"}}) {
        SCOPED_TRACE(c.title);
        const core::LiveWindow* w = titled(windows, c.title);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->bundleID, c.bundle);
        ASSERT_TRUE(w->pid());
        EXPECT_EQ(w->id, std::to_string(*w->pid()) + ":0");
        EXPECT_FALSE(w->appName.empty());
        EXPECT_GT(w->frame.width, 100);
        EXPECT_GT(w->frame.height, 100);
    }
    // Application ids that differ only in case are one application: a filtered listing has both.
    EXPECT_EQ(backend_->liveWindows(core::BundleIdSet{"Kwin_gtk_window.py"}).size(), 2u);
    EXPECT_TRUE(backend_->liveWindows(core::BundleIdSet{}).empty());
    const auto snapshot = backend_->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->onScreen.size(), snapshot->windows.size());
}

TEST_F(GnomeBackendTest, PlacesWindowsOfBothKindsOnEitherMonitor)
{
    const auto windows = backend_->liveWindows();
    const std::vector<std::pair<std::string, core::Rect>> targets = {
        {"Wayland notes", {60, 70, 500, 360}},
        {"Xwayland notes", {1400, 90, 520, 380}}, // on the second monitor
    };
    std::vector<core::WindowMove> moves;
    for (const auto& [title, frame] : targets)
        moves.push_back({*titled(windows, title), frame});
    const auto report = backend_->setFrames(moves);
    const auto moved = backend_->liveWindows();
    EXPECT_EQ(report, (core::MoveReport{.moved = 2}));
    for (const auto& [title, frame] : targets) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(titled(moved, title));
        EXPECT_EQ(titled(moved, title)->frame, frame) << titled(moved, title)->frame.x << "," << titled(moved, title)->frame.y << " " << titled(moved, title)->frame.width << "x" << titled(moved, title)->frame.height;
    }
    // Where they already stand: nothing changes, nothing counts; unknown windows are not moved.
    std::vector<core::WindowMove> again;
    for (const auto& [title, frame] : targets)
        again.push_back({*titled(moved, title), frame});
    EXPECT_EQ(backend_->setFrames(again), (core::MoveReport{.moved = 0}));
    core::LiveWindow stranger = moves[0].window;
    stranger.id = "99999:0";
    EXPECT_EQ(backend_->setFrames({{stranger, {0, 0, 300, 300}}}), (core::MoveReport{.moved = 0}));
}

TEST_F(GnomeBackendTest, MovesWithoutWaitingFromTheQueue)
{
    const auto windows = backend_->liveWindows();
    const core::LiveWindow* w = titled(windows, "Wayland notes");
    ASSERT_TRUE(w);
    const core::Rect target{w->frame.x + 41, w->frame.y + 17, 450, 320};
    std::optional<core::MoveReport> report;
    backend_->setFramesAsync({{*w, target}}, [&](const core::MoveReport& done) { report = done; });
    EXPECT_FALSE(report);
    queue_.runUntil([&] { return report.has_value(); },
                    [this](cli::WaitingQueue::Clock::time_point until) { channel_->waitAndDispatch(until); });
    EXPECT_EQ(report, (core::MoveReport{.moved = 1}));
    const auto after = backend_->liveWindows();
    ASSERT_TRUE(titled(after, "Wayland notes"));
    EXPECT_EQ(titled(after, "Wayland notes")->frame, target);
}

// What a saved layout meets when it is applied: a maximised window, a minimised one, one on
// another workspace; each is released, brought here and placed.
TEST_F(GnomeBackendTest, ReleasesMaximisedMinimisedAndOtherWorkspaceWindows)
{
    session_->openWindow(GnomeSession::Kind::waylandGtk, "Soon minimised");
    const auto listed = waitForTitles({"Wayland notes", "Xwayland notes", "Soon minimised"});
    const core::LiveWindow native = *titled(listed, "Wayland notes");
    const core::LiveWindow x = *titled(listed, "Xwayland notes");
    const core::LiveWindow hidden = *titled(listed, "Soon minimised");
    ASSERT_EQ(::kill(*native.pid(), SIGUSR1), 0); // maximise
    ASSERT_EQ(::kill(*hidden.pid(), SIGUSR2), 0); // minimise
    const auto sent = session_->run({"wmctrl", "-r", "Xwayland notes", "-t", "1"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    ASSERT_TRUE(waitUntil("Wayland notes", [&](const core::LiveWindow* w) { return w && w->frame.width > native.frame.width + 200; }));
    ASSERT_TRUE(waitUntil("Soon minimised", [](const core::LiveWindow* w) { return w == nullptr; }));
    ASSERT_TRUE(eventually([&] {
        const auto onScreen = backend_->onScreenWindows();
        return onScreen && std::none_of(onScreen->begin(), onScreen->end(),
                                        [&](const core::OnScreenWindow& o) { return o.pid == *x.pid(); });
    }));

    // The listing a layout's apply makes.
    const core::Rect nativeTarget{100, 120, 480, 320};
    const core::Rect xTarget{1350, 140, 500, 340};
    const auto fresh = backend_->liveWindows();
    ASSERT_TRUE(titled(fresh, "Xwayland notes"));
    const auto report = backend_->setFrames({{*titled(fresh, "Wayland notes"), nativeTarget},
                                             {*titled(fresh, "Xwayland notes"), xTarget}});
    EXPECT_EQ(report.moved, 2);
    // On a loaded machine a released Wayland client may rest at its former size longer than the
    // settling waits, and be counted as not placed; it lands all the same.
    const auto landed = [&](const std::vector<core::LiveWindow>& windows) {
        return titled(windows, "Wayland notes") && titled(windows, "Wayland notes")->frame == nativeTarget
            && titled(windows, "Xwayland notes") && titled(windows, "Xwayland notes")->frame == xTarget;
    };
    EXPECT_TRUE(eventually([&] { return landed(backend_->liveWindows()); }));
    const auto after = backend_->snapshot();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->onScreen.size(), after->windows.size()); // the other workspace's window came here

    // A minimised window is not listed, but the extension's move brings it back where asked.
    const auto raw = channel_->call({{"op", "list"}});
    ASSERT_TRUE(raw);
    std::string hiddenId;
    for (const auto& window : (*raw)["windows"])
        if (window["title"] == "Soon minimised" && window["minimized"].get<bool>())
            hiddenId = window["id"].get<std::string>();
    ASSERT_FALSE(hiddenId.empty());
    const core::Rect hiddenTarget{700, 420, 400, 300};
    const auto moved = channel_->call({{"op", "move"},
                                       {"moves", {{{"id", hiddenId}, {"x", 700}, {"y", 420}, {"width", 400}, {"height", 300}}}}});
    ASSERT_TRUE(moved);
    EXPECT_TRUE((*moved)["moved"][0]["found"].get<bool>());
    EXPECT_TRUE(waitUntil("Soon minimised", [&](const core::LiveWindow* w) { return w && w->frame == hiddenTarget; }));
}

// A move that carries a state sends the window to its workspace, gives it its own size in the
// middle of the extent it is to fill, then maximises it or makes it fullscreen; the listing
// reports all of it. A restack raises the windows in order, bottom first.
TEST_F(GnomeBackendTest, RestoresStatesWorkspacesAndStacking)
{
    session_->openWindow(GnomeSession::Kind::waylandGtk, "Browser");
    session_->openWindow(GnomeSession::Kind::xwaylandGtk, "Shell");
    const auto windows = waitForTitles({"Browser", "Shell"});
    const core::LiveWindow browser = *titled(windows, "Browser");
    const core::LiveWindow shell = *titled(windows, "Shell");
    EXPECT_EQ(browser.state, (core::WindowState{false, false, false, 0}));

    // The first monitor: GNOME keeps workspaces on it alone.
    const core::Rect monitor{0, 0, 1280, 800};
    const core::MoveReport report = backend_->setFrames({
        {browser, monitor, {}, core::WindowState{true, true, std::nullopt, 1}},
        {shell, monitor, {}, core::WindowState{std::nullopt, std::nullopt, true, 0}},
    });
    EXPECT_EQ(report.moved, 2);
    EXPECT_TRUE(waitUntil("Browser", [&](const core::LiveWindow* w) {
        return w && w->state == core::WindowState{true, true, false, 1};
    }));
    EXPECT_TRUE(waitUntil("Shell", [&](const core::LiveWindow* w) {
        return w && w->state.fullscreen == true && w->state.desktop == 0u && w->frame == monitor;
    }));

    testing::expectRestacksBothWays(*backend_, "Wayland notes", "Xwayland notes");
}

TEST_F(GnomeBackendTest, TwoMonitorsFromMutterWithTheirIdentifiers)
{
    MutterDisplays displays;
    ASSERT_TRUE(displays.isOpen());
    const auto list = displays.currentDisplays();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].frame, (core::Rect{0, 0, 1280, 800}));
    EXPECT_EQ(list[1].frame, (core::Rect{1280, 0, 1280, 800}));
    EXPECT_TRUE(list[0].isMain);
    EXPECT_FALSE(list[1].isMain);
    EXPECT_EQ(list[0].name, "Meta-0");
    // The virtual monitors have no EDID: known by Mutter's vendor, product and serial.
    EXPECT_EQ(list[0].uuid, "display-MetaVendor MetaVirtualMonitor 0x00");
    EXPECT_NE(list[0].uuid, list[1].uuid);

    // With the kernel's EDID of a connector, the identifier is the one X11 gives that monitor.
    const fs::path drm = session_->runtimeFolder() / "drm";
    fs::create_directories(drm / "card0-Meta-1");
    std::string edid(128, '\0');
    const unsigned char head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0xAC, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
    std::copy(std::begin(head), std::end(head), edid.begin());
    std::ofstream(drm / "card0-Meta-1" / "edid", std::ios::binary) << edid;
    MutterDisplays withEdid(drm);
    const auto identified = withEdid.currentDisplays();
    ASSERT_EQ(identified.size(), 2u);
    EXPECT_EQ(identified[1].uuid, platform::displayIdentifier(edid));
    EXPECT_EQ(identified[0].uuid, list[0].uuid);
}

TEST_F(GnomeBackendTest, AShortcutPressedReachesItsHandlerAndTakenOnesAreRefused)
{
    GnomeKeyGrabs grabs(*channel_);
    std::vector<core::HotKeyId> pressed;
    ASSERT_TRUE(grabs.installHandler([&](core::HotKeyId id) { pressed.push_back(id); }));
    const auto combo = core::KeyCombo::parse("shift+super+1");
    ASSERT_TRUE(combo);
    EXPECT_EQ(GnomeKeyGrabs::accelerator(combo->keyCode, combo->modifiers), "<Super><Shift>1");
    const auto ref = grabs.registerHotKey(combo->keyCode, combo->modifiers, {7, 3});
    ASSERT_TRUE(ref);
    // Taken: by us already, and by GNOME Shell itself (Super+A shows the applications).
    EXPECT_FALSE(grabs.registerHotKey(combo->keyCode, combo->modifiers, {7, 4}));
    const auto shells = core::KeyCombo::parse("super+a");
    ASSERT_TRUE(shells);
    EXPECT_FALSE(grabs.registerHotKey(shells->keyCode, shells->modifiers, {7, 5}));

    const auto keys = session_->run({"/usr/bin/python3", VANTREL_GNOME_KEYS, "ffeb", "ffe1", "31"});
    ASSERT_EQ(keys.exitCode, 0) << keys.err;
    // The wait's bound: the queue's run ends when nothing is left in it.
    queue_.postAfter(10.0, [] {});
    queue_.runUntil([&] { return !pressed.empty(); },
                    [this](cli::WaitingQueue::Clock::time_point until) { channel_->waitAndDispatch(until); });
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], (core::HotKeyId{7, 3}));
    grabs.unregisterHotKey(*ref);
    const auto again = grabs.registerHotKey(combo->keyCode, combo->modifiers, {7, 6}); // free again
    ASSERT_TRUE(again);

    // Given up, then taken by GNOME's own keybindings: refused, not taken back as ours.
    grabs.unregisterHotKey(*again);
    const auto taken = session_->run({"gsettings", "set", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-1",
                                      "['<Super><Shift>1']"});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_TRUE(eventually([&] {
        const auto grabbed = grabs.registerHotKey(combo->keyCode, combo->modifiers, {7, 7});
        if (grabbed)
            grabs.unregisterHotKey(*grabbed);
        return !grabbed;
    }));
    session_->run({"gsettings", "reset", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-1"});
}

// Our panel's own window (Qt cannot place it on Wayland) is placed by its pid and title; the
// pid must be the caller's own: another program's window is not moved this way.
TEST_F(GnomeBackendTest, PlacesOnlyTheCallersOwnWindows)
{
    const auto windows = backend_->liveWindows();
    const core::LiveWindow* w = titled(windows, "Wayland notes");
    ASSERT_TRUE(w);
    const auto placed = channel_->call({{"op", "place"}, {"pid", *w->pid()}, {"title", "Wayland"}, {"x", 1700}, {"y", 60}});
    ASSERT_TRUE(placed);
    EXPECT_FALSE((*placed)["placed"].get<bool>());
    const auto own = channel_->call({{"op", "place"}, {"pid", ::getpid()}, {"title", "Nothing"}, {"x", 0}, {"y", 0}});
    ASSERT_TRUE(own);
    EXPECT_FALSE((*own)["placed"].get<bool>()); // this test has no window of that title
    const auto after = backend_->liveWindows();
    ASSERT_TRUE(titled(after, "Wayland notes"));
    EXPECT_EQ(titled(after, "Wayland notes")->frame, w->frame);
}

// A monitor taken away and given back in the display settings: Mutter's MonitorsChanged reaches
// the display source, and the list follows.
TEST_F(GnomeBackendTest, FollowsAMonitorTakenAwayAndGivenBack)
{
    MutterDisplays displays;
    int events = 0;
    displays.start([&](core::DisplayEvent) { ++events; });
    const auto apply = [&](const std::string& logicalMonitors) {
        const auto state = session_->run({"gdbus", "call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig",
                                          "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method",
                                          "org.gnome.Mutter.DisplayConfig.GetCurrentState"});
        const auto serial = state.out.substr(std::string("(uint32 ").size(), state.out.find(',') - std::string("(uint32 ").size());
        return session_->run({"gdbus", "call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig",
                              "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method",
                              "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial, "1", logicalMonitors,
                              "@a{sv} {}"});
    };
    const auto one = apply("[(0, 0, 1.0, uint32 0, true, [('Meta-0', '1280x800@60.000', @a{sv} {})])]");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(eventually([&] {
        displays.dispatch();
        return events > 0 && displays.currentDisplays().size() == 1;
    }));
    const int before = events;
    const auto two = apply("[(0, 0, 1.0, uint32 0, true, [('Meta-0', '1280x800@60.000', @a{sv} {})]), "
                           "(1280, 0, 1.0, uint32 0, false, [('Meta-1', '1280x800@60.000', @a{sv} {})])]");
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_TRUE(eventually([&] {
        displays.dispatch();
        return events > before && displays.currentDisplays().size() == 2;
    }));
}

// vantrelctl on its own: saves the windows and the monitors, and puts displaced windows back.
TEST_F(GnomeBackendTest, VantrelctlSavesAndAppliesALayout)
{
    const auto listed = session_->run({VANTRELCTL_PATH, "windows", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Xwayland notes"), std::string::npos) << listed.out;
    const auto displays = session_->run({VANTRELCTL_PATH, "displays"});
    ASSERT_EQ(displays.exitCode, 0) << displays.err;
    EXPECT_NE(displays.out.find("Meta-1"), std::string::npos) << displays.out;

    const auto windows = backend_->liveWindows();
    const core::Rect saved = titled(windows, "Xwayland notes")->frame;
    const auto save = session_->run({VANTRELCTL_PATH, "save", "Desk"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_EQ(backend_->setFrames({{*titled(windows, "Xwayland notes"), {saved.x + 300, saved.y + 50, 400, 300}}}),
              (core::MoveReport{.moved = 1}));
    const auto apply = session_->run({VANTRELCTL_PATH, "apply", "Desk"});
    ASSERT_EQ(apply.exitCode, 0) << apply.err << apply.out;
    const auto after = backend_->liveWindows();
    ASSERT_TRUE(titled(after, "Xwayland notes"));
    EXPECT_EQ(titled(after, "Xwayland notes")->frame, saved);
}

// Only our programs may drive the extension: another program of the same user is refused.
TEST_F(GnomeBackendTest, RefusesOtherPrograms)
{
    for (const char* method : {"Version", "Request"}) {
        SCOPED_TRACE(method);
        std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                      GnomeShellChannel::objectPath, "--method",
                                      std::string(GnomeShellChannel::interfaceName) + "." + method};
        if (std::string(method) == "Request")
            argv.push_back(R"({"id":1,"op":"list"})");
        const auto result = session_->run(argv);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find("AccessDenied"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("Wayland notes"), std::string::npos);
    }
    EXPECT_TRUE(titled(backend_->liveWindows(), "Wayland notes"));
}

// The user disables the extension while we run: nothing crashes, the state goes back to
// "needed", and enabling it again brings it back.
TEST_F(GnomeBackendTest, TheExtensionDisabledMidSessionIsNeededAgain)
{
    std::optional<core::MoveReport> report;
    const auto disabled = session_->run({"gnome-extensions", "disable", GnomeShellChannel::extensionUuid});
    ASSERT_EQ(disabled.exitCode, 0) << disabled.err;
    EXPECT_TRUE(eventually([&] {
        backend_->liveWindows();
        return !channel_->isOpen();
    }));
    EXPECT_EQ(channel_->state(), GnomeShellChannel::State::notRunning);
    EXPECT_NE(channel_->problem().find("gnome-extensions enable"), std::string::npos) << channel_->problem();
    EXPECT_EQ(backend_->permission(true), core::PermissionState::needsAccessibility);
    EXPECT_TRUE(backend_->liveWindows().empty());

    // The panel's button: GNOME Shell knows the extension, so it runs again at once.
    EXPECT_EQ(GnomeExtensionSetup::shellState(), 2); // disabled
    const auto enabled = GnomeExtensionSetup::enable(session_->extensionFolder(), {});
    EXPECT_EQ(enabled.outcome, GnomeExtensionSetup::Outcome::enabled) << enabled.problem;
    EXPECT_EQ(GnomeExtensionSetup::shellState(), 1);
    EXPECT_TRUE(eventually([&] { return backend_->permission(true) == core::PermissionState::ready; }));
    EXPECT_TRUE(titled(backend_->liveWindows(), "Wayland notes"));
}

} // namespace
} // namespace vantrel::gnome

namespace vantrel::gnome {
namespace {

// An extension of another version of ours still loaded by GNOME Shell (it keeps the code it
// loaded until the next login), or one that refuses us: the channel is not used, and says why.
// A stand-in for GNOME Shell on a private bus, one per case.
class GnomeHandshakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "vantrel-handshake-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder_ = new fs::path(pattern);
        const std::string address = "unix:path=" + (*folder_ / "bus").string();
        bus_ = new testing::ChildProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
                                         testing::withVariables({}, {{"PATH", "/usr/bin:/bin"}}),
                                         (*folder_ / "bus.log").string());
        ASSERT_TRUE(eventually([] { return fs::exists(*folder_ / "bus"); }));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete bus_;
        std::error_code ignored;
        fs::remove_all(*folder_, ignored);
        delete folder_;
    }

    // The channel's state against a stand-in answering `answer`.
    GnomeShellChannel::State stateAgainst(const std::string& answer, std::string* problem)
    {
        const fs::path log = *folder_ / ("shell-" + answer + ".log");
        testing::ChildProcess shell({"/usr/bin/python3", VANTREL_FAKE_GNOME_SHELL, answer}, testing::withVariables({}, {
            {"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}}), log.string());
        EXPECT_TRUE(eventually([&] { return testing::readFile(log).find("ready") != std::string::npos; }));
        cli::WaitingQueue queue;
        GnomeShellChannel channel(queue);
        EXPECT_FALSE(channel.open());
        EXPECT_FALSE(channel.call({{"op", "list"}}));
        *problem = channel.problem();
        return channel.state();
    }

    static fs::path* folder_;
    static testing::ChildProcess* bus_;
};

fs::path* GnomeHandshakeTest::folder_ = nullptr;
testing::ChildProcess* GnomeHandshakeTest::bus_ = nullptr;

TEST_F(GnomeHandshakeTest, AnotherVersionOrARefusalIsNotUsedAndSaysWhy)
{
    struct Case {
        const char* answer;
        GnomeShellChannel::State state;
        const char* says;
    };
    for (const Case& c : {Case{"2", GnomeShellChannel::State::otherVersion, "log out and in again"},
                          Case{"0", GnomeShellChannel::State::otherVersion, "this program needs 1"},
                          Case{"refuse", GnomeShellChannel::State::refused, "refused this program"}}) {
        SCOPED_TRACE(c.answer);
        std::string problem;
        EXPECT_EQ(stateAgainst(c.answer, &problem), c.state);
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
    // The panel's button where GNOME Shell does not know our extension (a bundle in the user's
    // folders): a copy for the user, allowed to the given programs and loaded at the next login.
    {
        const fs::path log = *folder_ / "shell-setup.log";
        testing::ChildProcess shell({"/usr/bin/python3", VANTREL_FAKE_GNOME_SHELL, "1"}, testing::withVariables({}, {
            {"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}}), log.string());
        ASSERT_TRUE(eventually([&] { return testing::readFile(log).find("ready") != std::string::npos; }));
        ::setenv("GSETTINGS_BACKEND", "memory", 1); // GNOME Shell's list of enabled extensions
        const fs::path data = *folder_ / "data";
        const auto result = GnomeExtensionSetup::enable(VANTREL_GNOME_EXTENSION_DIR, {"/opt/vantrel/bin/vantrelctl"}, data);
        EXPECT_EQ(result.outcome, GnomeExtensionSetup::Outcome::needsLogin) << result.problem;
        const fs::path copy = data / "gnome-shell/extensions" / GnomeShellChannel::extensionUuid;
        EXPECT_TRUE(fs::exists(copy / "extension.js"));
        EXPECT_TRUE(fs::exists(copy / "schemas/gschemas.compiled"));
        EXPECT_EQ(testing::readFile(copy / "programs"), "/opt/vantrel/bin/vantrelctl\n");
    }
    // No GNOME Shell at all.
    cli::WaitingQueue queue;
    GnomeShellChannel channel(queue);
    EXPECT_FALSE(channel.open());
    EXPECT_EQ(channel.state(), GnomeShellChannel::State::noShell);
}

} // namespace
} // namespace vantrel::gnome

namespace vantrel::gnome {
namespace {

// GNOME Shell restarted under us (it crashed, or the user restarted it): requests in flight end
// with nothing, the permission goes back to "needed" while it is away, and once it is back with
// our extension the backend goes on without a new channel.
TEST(GnomeRestartTest, GoesOnAfterGnomeShellRestarted)
{
    testing::GnomeSession session({"/proc/self/exe"});
    session.enter();
    session.openWindow(testing::GnomeSession::Kind::waylandGtk, "Before");
    cli::WaitingQueue queue;
    GnomeShellChannel channel(queue);
    ASSERT_TRUE(channel.open()) << channel.problem();
    platform::ChannelWindowBackend backend(channel);
    ASSERT_TRUE(eventually([&] { return titled(backend.liveWindows(), "Before"); }));

    session.restartShell();
    // The old shell's clients went with it; the new one has our extension again.
    EXPECT_TRUE(eventually([&] {
        channel.dispatch();
        return backend.permission(true) == core::PermissionState::ready;
    }, std::chrono::seconds(20)));
    session.openWindow(testing::GnomeSession::Kind::xwaylandGtk, "After");
    EXPECT_TRUE(eventually([&] {
        const auto windows = backend.liveWindows();
        return titled(windows, "After") && !titled(windows, "Before");
    }, std::chrono::seconds(30)));
}

} // namespace
} // namespace vantrel::gnome
