// The KWin backend against a real headless KWin 5.27 with Xwayland: Wayland-native GTK windows,
// Xwayland GTK windows and xterm. One KWin per suite (each suite runs as its own process).
#include "cli/WaitingQueue.h"
#include "core/engine/WindowEngine.h"
#include "platform/common/FrameSettling.h"
#include "platform/common/ChannelWindowBackend.h"
#include "platform/wayland/kwin/ScriptChannel.h"
#include "tests/support/RestackCheck.h"
#include "tests/support/KWinSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vantrel::kwin {
namespace {

using platform::ChannelWindowBackend;

using testing::KWinSession;
using Clock = std::chrono::steady_clock;

std::filesystem::path scriptFile()
{
    return std::filesystem::path(VANTREL_SOURCE_SHARE_DIR) / "kwin/layout_vantrel/contents/code/main.js";
}

const core::LiveWindow* titled(const std::vector<core::LiveWindow>& windows, const std::string& title)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const core::LiveWindow& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

class KWinBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session_ = new KWinSession;
        session_->enter();
        session_->openWindow(KWinSession::Kind::waylandGtk, "Wayland notes");
        session_->openWindow(KWinSession::Kind::xwaylandGtk, "Xwayland notes");
        session_->openWindow(KWinSession::Kind::xterm, "Terminal");
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }

    void SetUp() override
    {
        channel_ = std::make_unique<ScriptChannel>(scriptFile(), ScriptChannel::Role::application, queue_);
        ASSERT_TRUE(channel_->open()) << channel_->problem();
        backend_ = std::make_unique<ChannelWindowBackend>(*channel_);
        waitForTitles({"Wayland notes", "Xwayland notes", "Terminal"});
    }

    // Lists until every title is there (the clients map their windows in their own time).
    std::vector<core::LiveWindow> waitForTitles(const std::vector<std::string>& titles)
    {
        std::vector<core::LiveWindow> windows;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        do {
            windows = backend_->liveWindows();
            if (std::all_of(titles.begin(), titles.end(), [&](const std::string& t) { return titled(windows, t); }))
                return windows;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < deadline);
        ADD_FAILURE() << "windows did not appear";
        return windows;
    }

    // Lists until `holds` says yes about the window titled `title`.
    bool waitUntil(const std::string& title, const std::function<bool(const core::LiveWindow*)>& holds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        do {
            const auto windows = backend_->liveWindows();
            if (holds(titled(windows, title)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (Clock::now() < deadline);
        return false;
    }

    static KWinSession* session_;
    cli::WaitingQueue queue_;
    std::unique_ptr<ScriptChannel> channel_;
    std::unique_ptr<ChannelWindowBackend> backend_;
};

KWinSession* KWinBackendTest::session_ = nullptr;

TEST_F(KWinBackendTest, ListsWaylandAndXwaylandWindowsAlike)
{
    const auto windows = backend_->liveWindows();
    EXPECT_EQ(backend_->compositorVersion(), 5);
    struct Case {
        const char* title;
        const char* bundle;
    };
    // KWin gives Xwayland windows their resource class in lower case.
    for (const Case& c : {Case{"Wayland notes", "kwin_gtk_window.py"}, Case{"Xwayland notes", "kwin_gtk_window.py"},
                          Case{"Terminal", "xterm"}}) {
        SCOPED_TRACE(c.title);
        const core::LiveWindow* w = titled(windows, c.title);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->bundleID, c.bundle);
        ASSERT_TRUE(w->pid());
        EXPECT_GT(*w->pid(), 0);
        EXPECT_EQ(w->id, std::to_string(*w->pid()) + ":0");
        EXPECT_FALSE(w->appName.empty());
        EXPECT_GT(w->frame.width, 100);
        EXPECT_GT(w->frame.height, 100);
    }
    // Filtered listings: only the asked applications; an empty set lists nothing.
    const auto terminals = backend_->liveWindows(core::BundleIdSet{"xterm"});
    ASSERT_EQ(terminals.size(), 1u);
    EXPECT_EQ(terminals[0].title, "Terminal");
    // A layout saved on X11 names xterm by its class as xterm sets it: the same window, listed as
    // the layout spells it so that the layout's entries pair with it.
    const auto savedOnX11 = backend_->liveWindows(core::BundleIdSet{"XTerm"});
    ASSERT_EQ(savedOnX11.size(), 1u);
    EXPECT_EQ(savedOnX11[0].bundleID, "XTerm");
    EXPECT_TRUE(backend_->liveWindows(core::BundleIdSet{}).empty());
    // Every window is on the one desktop, on screen.
    const auto snapshot = backend_->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->onScreen.size(), snapshot->windows.size());
}

TEST_F(KWinBackendTest, MovesWindowsOfBothKindsAndCountsOnlyRealChanges)
{
    const auto windows = backend_->liveWindows();
    const std::vector<std::pair<std::string, core::Rect>> targets = {
        {"Wayland notes", {40, 50, 500, 360}},
        {"Xwayland notes", {1100, 80, 520, 380}}, // on the second output
        {"Terminal", {300, 420, 600, 300}},
    };
    std::vector<core::WindowMove> moves;
    for (const auto& [title, frame] : targets) {
        const core::LiveWindow* w = titled(windows, title);
        ASSERT_TRUE(w);
        moves.push_back({*w, frame});
    }
    EXPECT_EQ(backend_->setFrames(moves), (core::MoveReport{.moved = 3}));
    const auto moved = backend_->liveWindows();
    for (const auto& [title, frame] : targets) {
        SCOPED_TRACE(title);
        const core::LiveWindow* w = titled(moved, title);
        ASSERT_TRUE(w);
        if (title == "Terminal")
            EXPECT_TRUE(platform::FrameSettling::atTarget(w->frame, frame)); // its character grid
        else
            EXPECT_EQ(w->frame, frame);
    }
    // Where they already stand: nothing changes, nothing counts.
    std::vector<core::WindowMove> again;
    for (const core::WindowMove& move : moves)
        again.push_back({*titled(moved, move.window.title), move.frame});
    if (const core::LiveWindow* terminal = titled(moved, "Terminal"))
        again.back().frame = terminal->frame;
    EXPECT_EQ(backend_->setFrames(again), (core::MoveReport{.moved = 0}));
    // A window the latest listing did not give is not moved.
    core::LiveWindow stranger = moves[0].window;
    stranger.id = "99999:0";
    EXPECT_EQ(backend_->setFrames({{stranger, {0, 0, 300, 300}}}), (core::MoveReport{.moved = 0}));
    EXPECT_EQ(backend_->setFrames({}), (core::MoveReport{.moved = 0}));
}

TEST_F(KWinBackendTest, MovesWithoutWaitingFromTheQueue)
{
    const auto windows = backend_->liveWindows();
    const core::LiveWindow* w = titled(windows, "Wayland notes");
    ASSERT_TRUE(w);
    const core::Rect target{w->frame.x + 37, w->frame.y + 23, 460, 330};
    std::optional<core::MoveReport> report;
    backend_->setFramesAsync({{*w, target}}, [&](const core::MoveReport& done) { report = done; });
    EXPECT_FALSE(report); // goes on from the queue
    queue_.runUntil([&] { return report.has_value(); },
                    [this](cli::WaitingQueue::Clock::time_point until) { channel_->waitAndDispatch(until); });
    EXPECT_EQ(report, (core::MoveReport{.moved = 1}));
    EXPECT_EQ(titled(backend_->liveWindows(), "Wayland notes")->frame, target);
}

TEST_F(KWinBackendTest, ReleasesMaximisedAndFullscreenWindowsBeforeMoving)
{
    const auto windows = backend_->liveWindows();
    const core::LiveWindow* native = titled(windows, "Wayland notes");
    const core::LiveWindow* x = titled(windows, "Xwayland notes");
    ASSERT_TRUE(native && x);
    const core::Rect nativeBefore = native->frame;
    const core::Rect xBefore = x->frame;
    ASSERT_EQ(::kill(*native->pid(), SIGUSR1), 0); // maximise
    ASSERT_EQ(::kill(*x->pid(), SIGHUP), 0);       // fullscreen
    ASSERT_TRUE(waitUntil("Wayland notes", [&](const core::LiveWindow* w) { return w && w->frame.width > nativeBefore.width + 200; }));
    ASSERT_TRUE(waitUntil("Xwayland notes", [&](const core::LiveWindow* w) { return w && w->frame.width > xBefore.width + 200; }));

    const auto listed = backend_->liveWindows();
    const core::Rect nativeTarget{120, 140, 480, 320};
    const core::Rect xTarget{1200, 160, 500, 340};
    EXPECT_EQ(backend_->setFrames({{*titled(listed, "Wayland notes"), nativeTarget}, {*titled(listed, "Xwayland notes"), xTarget}}), (core::MoveReport{.moved = 2}));
    const auto after = backend_->liveWindows();
    EXPECT_EQ(titled(after, "Wayland notes")->frame, nativeTarget);
    EXPECT_EQ(titled(after, "Xwayland notes")->frame, xTarget);
}

// KWin 5.27's numbered desktops: a window of another desktop is listed, not on screen, and a move
// brings it to the current desktop.
TEST_F(KWinBackendTest, BringsAWindowOfAnotherDesktopHere)
{
    ASSERT_TRUE(session_->createDesktop("Two"));
    const auto sent = testing::runProcess({"wmctrl", "-r", "Terminal", "-t", "1"}, session_->environment());
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    auto onScreen = [this](const core::LiveWindow& w) {
        const auto list = backend_->onScreenWindows();
        return list && std::any_of(list->begin(), list->end(), [&](const core::OnScreenWindow& o) {
                   return core::DesktopFilter::isOnCurrentDesktop(w, {o}, core::DesktopFilter::engineTolerance);
               });
    };
    ASSERT_TRUE(waitUntil("Terminal", [&](const core::LiveWindow* w) { return w && !onScreen(*w); }));

    const auto windows = backend_->liveWindows();
    const core::LiveWindow* terminal = titled(windows, "Terminal");
    ASSERT_TRUE(terminal);
    const core::Rect target{60, 380, 560, 300};
    EXPECT_EQ(backend_->setFrames({{*terminal, target}}), (core::MoveReport{.moved = 1}));
    const auto after = backend_->liveWindows();
    ASSERT_TRUE(titled(after, "Terminal"));
    EXPECT_TRUE(platform::FrameSettling::atTarget(titled(after, "Terminal")->frame, target));
    EXPECT_TRUE(onScreen(*titled(after, "Terminal")));
}

// A move that carries a state sends the window to its desktop and activity, gives it its own
// size in the middle of the extent it is to fill, then maximises it or makes it fullscreen; the
// listing reports all of it. A window sent out of sight counts as moved at once: a Wayland client
// draws its new frame only once it is shown. A restack raises the windows in order, bottom first.
TEST_F(KWinBackendTest, RestoresStatesDesktopsActivitiesAndStacking)
{
    ASSERT_TRUE(session_->createDesktop("Two"));
    const std::string writing = session_->addActivity("Writing");
    ASSERT_FALSE(writing.empty());
    session_->openWindow(KWinSession::Kind::waylandGtk, "Browser");
    session_->openWindow(KWinSession::Kind::xwaylandGtk, "Shell");
    session_->openWindow(KWinSession::Kind::waylandGtk, "Elsewhere");
    auto windows = waitForTitles({"Browser", "Shell", "Elsewhere"});
    ASSERT_TRUE(waitUntil("Browser", [&](const core::LiveWindow* w) { return w && w->state.activity; }));
    windows = backend_->liveWindows();
    const core::LiveWindow browser = *titled(windows, "Browser");
    EXPECT_EQ(browser.state, (core::WindowState{false, false, false, 0, browser.state.activity}));

    const core::Rect output{0, 0, 1024, 768};
    const core::MoveReport report = backend_->setFrames({
        {browser, output, {}, core::WindowState{true, true, std::nullopt, 0, ""}},
        {*titled(windows, "Shell"), output, {}, core::WindowState{std::nullopt, std::nullopt, true, 0}},
        {*titled(windows, "Elsewhere"), {40, 50, 420, 300}, {}, core::WindowState{{}, {}, {}, 1, writing}},
    });
    EXPECT_EQ(report, (core::MoveReport{.moved = 3}));
    EXPECT_TRUE(waitUntil("Browser", [&](const core::LiveWindow* w) {
        return w && w->state == core::WindowState{true, true, false, 0, ""};
    }));
    EXPECT_TRUE(waitUntil("Shell", [&](const core::LiveWindow* w) {
        return w && w->state.fullscreen == true && w->state.desktop == 0u && w->frame.width >= 1024;
    }));
    EXPECT_TRUE(waitUntil("Elsewhere", [&](const core::LiveWindow* w) {
        return w && w->state.desktop == 1u && w->state.activity == writing;
    }));

    testing::expectRestacksBothWays(*backend_, "Wayland notes", "Xwayland notes");
}

// Through the engine, as a user saves and applies: a layout saved with a maximised window on
// desktop 3 above a terminal brings it back maximised, on desktop 3, above the terminal. A Wayland
// client draws only while shown: the windows take their frames once desktop 3 is shown.
TEST_F(KWinBackendTest, AMaximizedWindowOnDesktop3AboveATerminalComesBackSo)
{
    for (const char* name : {"Two", "Three"})
        ASSERT_TRUE(session_->createDesktop(name));
    const auto showDesktop = [&](int number) {
        return testing::runProcess({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin",
                                    "org.kde.KWin.setCurrentDesktop", "int32:" + std::to_string(number)},
                                   session_->environment())
                   .exitCode
            == 0;
    };
    const auto state = [&](const char* title) { return titled(backend_->liveWindows(), title)->state; };
    const auto above = [&](const char* upper, const char* lower) {
        const auto listed = backend_->liveWindows();
        return *titled(listed, upper)->stacking > *titled(listed, lower)->stacking;
    };

    // On desktop 3: the editor maximised above the terminal.
    ASSERT_TRUE(showDesktop(3));
    // Applications of their own: a layout pairs its entries with the windows of their applications.
    session_->openWindow(KWinSession::Kind::waylandGtk, "Editor", "vantrel-editor");
    session_->openWindow(KWinSession::Kind::xterm, "Console", "VantrelConsole");
    auto windows = waitForTitles({"Editor", "Console"});
    ASSERT_EQ(::kill(*titled(windows, "Editor")->pid(), SIGUSR1), 0);
    ASSERT_TRUE(waitUntil("Editor", [](const core::LiveWindow* w) { return w && w->state.maximizedVertically == true; }));
    // The terminal has the focus, as after typing in it: the restack must still put the editor on top.
    const auto focusedTitle = [&] {
        return testing::runProcess({"xdotool", "getactivewindow", "getwindowname"}, session_->environment()).out;
    };
    ASSERT_EQ(testing::runProcess({"wmctrl", "-a", "Console"}, session_->environment()).exitCode, 0);
    for (const auto deadline = Clock::now() + std::chrono::seconds(10); focusedTitle() != "Console\n" && Clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(focusedTitle(), "Console\n");
    windows = backend_->liveWindows();
    backend_->restack({titled(windows, "Console")->id, titled(windows, "Editor")->id});
    ASSERT_TRUE(above("Editor", "Console"));

    const auto displays = [] { return std::vector<core::DisplayInfo>{{"outputs", {0, 0, 2048, 768}, true, "outputs"}}; };
    const auto onScreen = [&] { return backend_->takeOnScreenOfLatestListing(); };
    core::Workspace saved = core::WindowEngine::capture("States", *backend_, core::DesktopScope::acrossDesktops, onScreen, displays);
    std::erase_if(saved.windows, [](const core::WindowEntry& e) { return e.title != "Editor" && e.title != "Console"; });
    ASSERT_EQ(saved.windows.size(), 2u);
    const core::WindowEntry& editor = saved.windows[0].title == "Editor" ? saved.windows[0] : saved.windows[1];
    EXPECT_EQ(editor.state.maximizedHorizontally, true);
    EXPECT_EQ(editor.state.maximizedVertically, true);
    EXPECT_EQ(editor.state.desktop, 2u);

    // Since then: back on desktop 1, the editor un-maximised, moved there and below the terminal.
    ASSERT_TRUE(showDesktop(1));
    windows = backend_->liveWindows();
    backend_->setFrames({{*titled(windows, "Editor"), {300, 200, 420, 300}, {}, core::WindowState{false, false, false, 0}},
                         {*titled(windows, "Console"), {80, 90, 500, 300}, {}, core::WindowState{{}, {}, {}, 0}}});
    windows = backend_->liveWindows();
    backend_->restack({titled(windows, "Editor")->id, titled(windows, "Console")->id});
    ASSERT_EQ(state("Editor").maximizedVertically, false);
    ASSERT_TRUE(above("Console", "Editor"));

    const core::ApplyReport report =
        core::WindowEngine::apply(saved, *backend_, core::DesktopScope::acrossDesktops, onScreen, displays);
    EXPECT_EQ(report.moved, 2);
    EXPECT_EQ(report.notPlaced, 0);
    ASSERT_TRUE(showDesktop(3));
    EXPECT_TRUE(waitUntil("Editor", [](const core::LiveWindow* w) {
        return w && w->state.maximizedHorizontally == true && w->state.maximizedVertically == true && w->state.desktop == 2u;
    }));
    EXPECT_EQ(state("Console").desktop, 2u);
    EXPECT_TRUE(above("Editor", "Console"));
    ASSERT_TRUE(showDesktop(1));
}

TEST_F(KWinBackendTest, MinimisedWindowsAreNotListed)
{
    session_->openWindow(KWinSession::Kind::waylandGtk, "Soon minimised");
    const auto windows = waitForTitles({"Soon minimised"});
    ASSERT_EQ(::kill(*titled(windows, "Soon minimised")->pid(), SIGUSR2), 0);
    EXPECT_TRUE(waitUntil("Soon minimised", [](const core::LiveWindow* w) { return w == nullptr; }));
    const auto snapshot = backend_->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(titled(snapshot->windows, "Soon minimised"));
}

// The script may be unloaded behind our back (or KWin restart): the next request loads it again.
TEST_F(KWinBackendTest, GoesOnWhenTheScriptIsUnloaded)
{
    ASSERT_TRUE(session_->callScripting("unloadScript", {ScriptChannel::applicationPlugin}));
    const auto windows = backend_->liveWindows();
    EXPECT_TRUE(titled(windows, "Terminal"));
    EXPECT_TRUE(titled(backend_->liveWindows(), "Terminal"));
}

// Our D-Bus name in another program's hands: the script is not loaded for it.
TEST_F(KWinBackendTest, RefusesToRunWhenAnotherProgramOwnsTheName)
{
    cli::WaitingQueue queue;
    ScriptChannel second(scriptFile(), ScriptChannel::Role::application, queue);
    EXPECT_FALSE(second.open());
    EXPECT_NE(second.problem().find(ScriptChannel::applicationService), std::string::npos) << second.problem();
    ChannelWindowBackend refused(second);
    EXPECT_EQ(refused.permission(false), core::PermissionState::needsAccessibility);
    // vantrelctl's own channel does not need the name.
    ScriptChannel command(scriptFile(), ScriptChannel::Role::command, queue);
    ASSERT_TRUE(command.open()) << command.problem();
    ChannelWindowBackend commandBackend(command, false);
    EXPECT_TRUE(titled(commandBackend.liveWindows(), "Terminal"));
}

// Only KWin may call our object: anyone else's Next is refused and its "reply" never read.
TEST_F(KWinBackendTest, RefusesCallsFromOtherSenders)
{
    // The caller waits for our answer while this thread serves the bus.
    testing::ProcessResult result;
    std::atomic<bool> answered = false;
    std::thread caller([&] {
        result = testing::runProcess(
            {"dbus-send", "--session", "--print-reply", std::string("--dest=") + ScriptChannel::applicationService,
             ScriptChannel::objectPath, std::string(ScriptChannel::interfaceName) + ".Next",
             R"(string:{"id":1,"windows":[]})"},
            session_->environment());
        answered = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!answered && Clock::now() < deadline)
        channel_->waitAndDispatch(Clock::now() + std::chrono::milliseconds(20));
    caller.join();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("AccessDenied"), std::string::npos) << result.err;
    EXPECT_TRUE(titled(backend_->liveWindows(), "Terminal"));
}

} // namespace
} // namespace vantrel::kwin
