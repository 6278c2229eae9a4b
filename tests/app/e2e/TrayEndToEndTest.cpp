// The tray application end to end: the real layout-vantrel under Xvfb + Openbox with trayer as the
// tray host, driven through XTest (xdotool) like a user, checked through its files, its control
// socket and the windows' frames.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <memory>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using core::Rect;

using Geometry = WindowGeometry;

class TrayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        home_.emplace("vantrel-tray");
        home_->skipFirstRun();
        environment_ = withVariables(home_->environment(desktop_->environment()), {
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
            {"LANG", "C.UTF-8"},
            // Why the panel opened, closed or stayed, in the output printed when a test fails.
            {"QT_LOGGING_RULES", "vantrel.tray.panel.debug=true"},
        });
    }

    void TearDown() override
    {
        app_.reset();
        tray_.reset();
        desktop_.reset();
        if (HasFailure()) {
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
        }
        home_.reset();
    }

    ProcessResult run(const std::vector<std::string>& argv) { return runProcess(argv, environment_); }

    // The visible windows of the application with their root geometry.
    std::vector<Geometry> appWindows() { return visibleWindowsOfClass("layout-vantrel", environment_); }

    std::optional<Geometry> trayIcon()
    { return trayIconAmong(appWindows()); }

    // True once the window manager has made a window other than `window` the active one.
    bool focusedElsewhere(const std::string& window)
    {
        const ProcessResult active = run({"xdotool", "getactivewindow"});
        return active.exitCode == 0 && !active.out.empty() && active.out != window + "\n";
    }

    std::optional<Geometry> panel()
    {
        return panelAmong(appWindows());
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<ChildProcess> app_;
};

TEST_F(TrayEndToEnd, PanelSavesAndShortcutRestores)
{
    const Rect editorFrame{60, 80, 700, 500};
    const Rect termFrame{900, 300, 640, 400};
    const auto editor = desktop_->createWindow({.wmClass = "Editor", .pid = 5101, .title = "notes.txt", .frame = editorFrame});
    const auto term = desktop_->createWindow({.wmClass = "Term", .pid = 5102, .title = "~", .frame = termFrame});

    tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                            "--widthtype", "request", "--height", "24",
                                                            "--SetDockType", "true"},
                                   environment_, (*home_ / "trayer.log").string());
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                          (*home_ / "app.log").string());

    // The icon is embedded in the tray.
    std::optional<Geometry> icon;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (icon = trayIcon()).has_value(); }, std::chrono::seconds(20)))
        << "no tray icon";

    // A layout saved through the command line while the application runs goes through it.
    const ProcessResult cliSave = run({VANTRELCTL_PATH, "save", "Cli"});
    ASSERT_EQ(cliSave.exitCode, 0) << cliSave.out << cliSave.err;

    // Clicking the icon opens the panel next to it.
    run({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
         std::to_string(icon->y + icon->height / 2), "click", "1"});
    std::optional<Geometry> shown;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (shown = panel()).has_value(); }, std::chrono::seconds(10)))
        << "the panel did not open";
    EXPECT_GE(shown->y, icon->y + icon->height - 1); // below the icon at the top of the screen
    EXPECT_LE(shown->x + shown->width, 1920);

    // Type a name and press Return: the file holds the layout, the status line says so.
    run({"xdotool", "type", "--delay", "30", "Desk"});
    run({"xdotool", "key", "Return"});
    const fs::path file = *home_ / "data/Vantrel/workspaces.json";
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return readFile(file).find("\"Desk\"") != std::string::npos; },
                                          std::chrono::seconds(10)))
        << readFile(file);
    EXPECT_NE(readFile(file).find("\"Cli\""), std::string::npos) << "the command line's layout was lost";
    const ProcessResult status = run({STATUS_CLIENT_PATH, "--status"});
    EXPECT_EQ(status.out, "Desk: 2ウィンドウを保存\n") << status.err;

    // Escape closes the panel; what was typed is still there when it opens again.
    run({"xdotool", "type", "--delay", "30", "Kee"});
    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !panel().has_value(); }, std::chrono::seconds(5)));
    // The window manager gives the focus back to another window once the panel has gone. A click
    // before it has would reopen the panel only for that late focus change to close it again at
    // once, as the focus leaving the panel does: a person is never that quick, a script is.
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return focusedElsewhere(shown->id); }, std::chrono::seconds(5)))
        << "the focus stayed with the closed panel";
    run({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
         std::to_string(icon->y + icon->height / 2), "click", "1"});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(10)));
    run({"xdotool", "type", "--delay", "30", "p"});
    run({"xdotool", "key", "Return"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return readFile(file).find("\"Keep\"") != std::string::npos; },
                                          std::chrono::seconds(10)));

    // Another window taking the focus closes the panel.
    run({"xdotool", "windowactivate", std::to_string(editor)});
    run({"xdotool", "windowfocus", std::to_string(editor)});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !panel().has_value(); }, std::chrono::seconds(5)));

    // The layout's shortcut puts the windows back.
    const ProcessResult assign = run({VANTRELCTL_PATH, "shortcut", "Desk", "ctrl+alt+1"});
    ASSERT_EQ(assign.exitCode, 0) << assign.out << assign.err;
    ASSERT_TRUE(desktop_->moveTo(editor, {300, 500, 500, 300}));
    ASSERT_TRUE(desktop_->moveTo(term, {100, 100, 400, 300}));
    run({"xdotool", "key", "ctrl+alt+1"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return desktop_->frameOf(editor) == editorFrame; }, std::chrono::seconds(10)))
        << "editor at " << desktop_->frameOf(editor).value_or(Rect{}).x;
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return desktop_->frameOf(term) == termFrame; }, std::chrono::seconds(10)));
    const ProcessResult applied = run({STATUS_CLIENT_PATH, "--status"});
    EXPECT_EQ(applied.out, "Desk: 2ウィンドウを移動\n");

    // A second launch opens the running instance's panel and ends.
    const ProcessResult second = run({LAYOUT_VANTREL_PATH});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(app_->running());
}

// A panel closed for the release delay gives its scene back (its window goes); the next click
// builds it again with the name field's text kept. The icon leaves the tray when the application
// quits.
TEST_F(TrayEndToEnd, ReleasedPanelKeepsTheTypedNameAndQuitTakesTheIcon)
{
    std::ofstream(*home_ / "config/Vantrel/Vantrel.conf", std::ios::app) << "panelReleaseSeconds=1\n";
    tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                            "--widthtype", "request", "--height", "24",
                                                            "--SetDockType", "true"},
                                   environment_, (*home_ / "trayer.log").string());
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                          (*home_ / "app.log").string());
    std::optional<Geometry> icon;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (icon = trayIcon()).has_value(); }, std::chrono::seconds(20)))
        << "no tray icon";
    const auto click = [&] {
        if (const auto current = trayIcon())
            icon = current;
        run({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
             std::to_string(icon->y + icon->height / 2), "click", "1"});
    };
    // Any window of the panel's width, shown or not.
    const auto panelWindowExists = [&] {
        const ProcessResult ids = run({"xdotool", "search", "--class", "layout-vantrel"});
        std::istringstream lines(ids.out);
        std::string id;
        while (std::getline(lines, id))
            if (run({"xdotool", "getwindowgeometry", "--shell", id}).out.find("WIDTH=280\n") != std::string::npos)
                return true;
        return false;
    };

    click();
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(10)));
    run({"xdotool", "type", "--delay", "30", "Kee"});
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return !panel().has_value(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !panelWindowExists(); }, std::chrono::seconds(10)))
        << "the closed panel kept its window";

    click();
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(10)));
    run({"xdotool", "type", "--delay", "30", "p"});
    run({"xdotool", "key", "Return"});
    const fs::path file = *home_ / "data/Vantrel/workspaces.json";
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return readFile(file).find("\"Keep\"") != std::string::npos; },
                                          std::chrono::seconds(10)))
        << "the text typed before the release was lost: " << readFile(file);

    run({"xdotool", "key", "ctrl+q"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !app_->running(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(trayIcon().has_value());
}

// The pixels of the root window in `area` as 0xRRGGBB, read from the server of `display`.
std::vector<std::uint32_t> screenPixels(const std::string& display, const Geometry& area)
{
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(display.c_str(), nullptr));
    if (xcb_connection_has_error(connection.get()))
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const std::unique_ptr<xcb_get_image_reply_t, Free> image(xcb_get_image_reply(
        connection.get(),
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(area.x),
                      static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                      static_cast<std::uint16_t>(area.height), ~0u),
        nullptr));
    if (!image || image->depth != 24)
        return {};
    // Depth 24 comes in 32 bits per pixel, blue first.
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i + 3 < length; i += 4)
        pixels.push_back(std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i]);
    return pixels;
}

double luminance(std::uint32_t rgb)
{
    const auto channel = [](std::uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16 & 0xff) + 0.7152 * channel(rgb >> 8 & 0xff) + 0.0722 * channel(rgb & 0xff);
}

double contrast(std::uint32_t a, std::uint32_t b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tray icon is drawn for the tray it sits in: on a light and on a dark tray its shapes stand
// out from the tray's own background (which shows around them: no square of its own), and a
// colour the tray asks for in _NET_SYSTEM_TRAY_COLORS is the colour of the shapes. Clicks behave:
// a double click leaves the panel open, the right click offers a menu whose 終了 quits.
TEST_F(TrayEndToEnd, IconReadsOnEveryTrayAndClicksBehave)
{
    struct Case {
        const char* label;
        std::uint32_t tint;
        std::optional<std::uint32_t> asked; // the tray's foreground in _NET_SYSTEM_TRAY_COLORS
    };
    const std::vector<Case> cases{
        {"light tray", 0xeeeeee, std::nullopt},
        {"dark tray", 0x202020, std::nullopt},
        {"tray asking for dark red", 0xeeeeee, 0x800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char tint[16];
        std::snprintf(tint, sizeof tint, "0x%06x", c.tint);
        tray_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "32", "--SetDockType", "true", "--transparent", "true",
                                     "--alpha", "0", "--tint", tint},
            environment_, (*home_ / "trayer.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return desktop_->run({"sh", "-c", "xwininfo -root -tree | grep -q '\"panel\"'"}) == 0; },
                                              std::chrono::seconds(20)))
            << "trayer did not start: " << readFile(*home_ / "trayer.log");
        if (c.asked) {
            // What a tray following the system tray standard announces on its manager window.
            const std::uint32_t rgb = *c.asked;
            const std::string colours = std::to_string((rgb >> 16 & 0xff) * 257) + "," + std::to_string((rgb >> 8 & 0xff) * 257)
                + "," + std::to_string((rgb & 0xff) * 257) + ",65535,0,0,65535,32768,0,0,65535,0";
            ASSERT_EQ(desktop_->run({"sh", "-c",
                                    "for w in $(xwininfo -root -tree | awk '/\"trayer\"/ {print $1}'); do "
                                    "xprop -id $w -f _NET_SYSTEM_TRAY_COLORS 32c -set _NET_SYSTEM_TRAY_COLORS " + colours + "; done"}),
                      0);
        }
        app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                              (*home_ / "app.log").string());
        std::optional<Geometry> icon;
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (icon = trayIcon()).has_value(); }, std::chrono::seconds(20)))
            << "no tray icon";

        // The icon's corner shows the tray's tint (trayer paints it within a step of the asked
        // value); the shapes are the pixels that stand out most from it.
        const auto near = [](std::uint32_t a, std::uint32_t b) {
            for (const int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 3)
                    return false;
            return true;
        };
        std::uint32_t corner = 0;
        std::uint32_t shape = 0;
        double best = 0;
        const bool drawn = VirtualDesktop::waitUntil([&] {
            const auto pixels = screenPixels(desktop_->displayName(), *icon);
            if (pixels.empty())
                return false;
            corner = pixels.front();
            best = 0;
            for (const std::uint32_t p : pixels) {
                if (contrast(p, corner) > best) {
                    best = contrast(p, corner);
                    shape = p;
                }
            }
            return near(corner, c.tint) && best >= 4.5 && (!c.asked || shape == *c.asked);
        }, std::chrono::seconds(10));
        EXPECT_TRUE(drawn) << std::hex << "corner " << corner << ", shape " << shape << std::dec
                           << ", contrast " << best;

        if (c.asked) {
            app_.reset();
            tray_.reset();
            continue;
        }

        // A double click opens the panel and leaves it open.
        const std::string x = std::to_string(icon->x + icon->width / 2);
        const std::string y = std::to_string(icon->y + icon->height / 2);
        run({"xdotool", "mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1"});
        std::optional<Geometry> shown;
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (shown = panel()).has_value(); }, std::chrono::seconds(10)));
        // Both clicks have reached the application once it has answered a request sent after them.
        run({STATUS_CLIENT_PATH, "--status"});
        EXPECT_TRUE(panel().has_value()) << "the second click closed the panel";
        run({"xdotool", "key", "Escape"});
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return !panel().has_value(); }, std::chrono::seconds(5)));
        // The window manager's late focus change after the panel went, before the next click (as
        // above); with no other window on this desktop it may have nowhere to go.
        VirtualDesktop::waitUntil([&] { return focusedElsewhere(shown->id); }, std::chrono::seconds(2));

        // The right click shows the menu; its last entry, 終了, ends the application.
        run({"xdotool", "mousemove", x, y, "click", "3"});
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
            for (const Geometry& g : appWindows())
                if (g.width > 64 && g.width != 280)
                    return true;
            return false;
        }, std::chrono::seconds(10))) << "no menu";
        EXPECT_FALSE(panel().has_value());
        run({"xdotool", "key", "Up", "Return"});
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !app_->running(); }, std::chrono::seconds(10)));
        app_.reset();
        tray_.reset();
    }
}

TEST_F(TrayEndToEnd, RecordingAShortcutNeverFiresALayout)
{
    const Rect editorFrame{60, 80, 700, 500};
    const Rect movedFrame{400, 300, 500, 400};
    const auto editor = desktop_->createWindow({.wmClass = "Editor", .pid = 5201, .title = "notes.txt", .frame = editorFrame});
    tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                            "--widthtype", "request", "--height", "24",
                                                            "--SetDockType", "true"},
                                   environment_, (*home_ / "trayer.log").string());
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                          (*home_ / "app.log").string());
    std::optional<Geometry> icon;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (icon = trayIcon()).has_value(); }, std::chrono::seconds(20)))
        << "no tray icon";
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {VANTRELCTL_PATH, "save", "Desk"},
             {VANTRELCTL_PATH, "shortcut", "Desk", "ctrl+alt+1"},
             {VANTRELCTL_PATH, "save", "Other"}}) {
        const ProcessResult done = run(command);
        ASSERT_EQ(done.exitCode, 0) << done.out << done.err;
    }
    ASSERT_TRUE(desktop_->moveTo(editor, movedFrame));

    // Open the panel and, from the keyboard, the shortcut editor of the last layout: back from the
    // name field to its "…" button, open the menu and choose "ショートカットを設定…".
    run({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
         std::to_string(icon->y + icon->height / 2), "click", "1"});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, std::chrono::seconds(10)));
    run({"xdotool", "key", "--delay", "150", "shift+Tab", "space", "Down", "Down", "Down", "Down", "Return"});

    // Desk's combination reaches the recorder, which shows it as taken; Desk is not applied.
    run({"xdotool", "key", "--delay", "150", "ctrl+alt+1"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] {
        return run({STATUS_CLIENT_PATH, "--status"}).out == "Ctrl+Alt+1 は「Desk」のショートカットです\n";
    }, std::chrono::seconds(5))) << run({STATUS_CLIENT_PATH, "--status"}).out;
    EXPECT_EQ(desktop_->frameOf(editor), movedFrame) << "the layout was applied while recording";

    // Escape leaves the editor, a second one the panel: the shortcut works again.
    run({"xdotool", "key", "--delay", "150", "Escape", "Escape"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !panel().has_value(); }, std::chrono::seconds(5)));
    run({"xdotool", "key", "ctrl+alt+1"});
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return desktop_->frameOf(editor) == editorFrame; },
                                          std::chrono::seconds(10)));
}

// A 1366x768 laptop screen at scale 1 and 2 (QT_SCALE_FACTOR), a 24-pixel tray at the top that
// reserves its strip: the onboarding window and the panel stay inside the rest of the screen.
class TrayOnALaptopScreen : public ::testing::TestWithParam<int> {
protected:
    static constexpr int screenWidth = 1366;
    static constexpr int screenHeight = 768;
    static constexpr int trayHeight = 24;

    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>(screenWidth, screenHeight);
        home_.emplace("vantrel-laptop");
        // A first run (the onboarding opens), without the offer to move the application.
        fs::create_directories(*home_ / "config/Vantrel");
        std::ofstream(*home_ / "config/Vantrel/Vantrel.conf") << "[General]\nsuppressMoveToApplications=true\n";
        environment_ = withVariables(home_->environment(desktop_->environment()), {
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
            {"LANG", "C.UTF-8"},
            {"QT_SCALE_FACTOR", std::to_string(GetParam())},
        });
    }

    void TearDown() override
    {
        app_.reset();
        tray_.reset();
        desktop_.reset();
        if (HasFailure())
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
        home_.reset();
    }

    std::optional<Geometry> windowOfWidth(int width)
    {
        for (const Geometry& g : visibleWindowsOfClass("layout-vantrel", environment_))
            if (g.width == width && g.height > 100)
                return g;
        return std::nullopt;
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<ChildProcess> app_;
};

TEST_P(TrayOnALaptopScreen, OnboardingAndPanelFitTheFreeArea)
{
    const int scale = GetParam();
    tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                   "--widthtype", "request", "--height",
                                                                   std::to_string(trayHeight), "--SetDockType",
                                                                   "true", "--SetPartialStrut", "true"},
                                          environment_, (*home_ / "trayer.log").string());
    // Many layouts make a panel that is taller than the screen at scale 2.
    for (int i = 0; i < 8; ++i) {
        const ProcessResult saved = runProcess({VANTRELCTL_PATH, "save", "Layout " + std::to_string(i)}, environment_);
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
    }
    // A first run: the onboarding window opens by itself.
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                          (*home_ / "app.log").string());

    const Rect freeArea{0, trayHeight, screenWidth, screenHeight - trayHeight};
    const auto inside = [&](const Rect& r) {
        return r.x >= freeArea.x && r.y >= freeArea.y && r.x + r.width <= freeArea.x + freeArea.width
            && r.y + r.height <= freeArea.y + freeArea.height;
    };

    std::optional<Geometry> onboarding;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (onboarding = windowOfWidth(560 * scale)).has_value(); },
                                          std::chrono::seconds(20)))
        << "no onboarding window";
    // The window manager's frame, title bar included, lies in the free area once it has settled.
    const auto id = static_cast<VirtualDesktop::WindowId>(std::stoul(onboarding->id));
    std::optional<Rect> frame;
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] {
        frame = desktop_->frameOf(id);
        return frame && inside(*frame);
    }, std::chrono::seconds(10)))
        << "onboarding frame " << (frame ? frame->x : -1) << "," << (frame ? frame->y : -1) << " "
        << (frame ? frame->width : -1) << "x" << (frame ? frame->height : -1);

    // The panel opened from the icon stays in the free area too.
    std::optional<Geometry> icon;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
        icon = trayIconAmong(visibleWindowsOfClass("layout-vantrel", environment_));
        return icon.has_value();
    }, std::chrono::seconds(20))) << "no tray icon";
    runProcess({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
                std::to_string(icon->y + icon->height / 2), "click", "1"}, environment_);
    std::optional<Geometry> panel;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (panel = windowOfWidth(280 * scale)).has_value(); },
                                          std::chrono::seconds(10)))
        << "the panel did not open";
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] {
        panel = windowOfWidth(280 * scale);
        return panel && inside(Rect{double(panel->x), double(panel->y), double(panel->width), double(panel->height)});
    }, std::chrono::seconds(5)))
        << "panel " << panel->x << "," << panel->y << " " << panel->width << "x" << panel->height;
    EXPECT_GE(panel->y, icon->y + icon->height) << "the panel covers the icon";

    // The last layout's preview opened from the keyboard ("…", then "プレビュー") makes the
    // menu taller than the screen at any scale: the panel grows (at scale 2 it is at its limit
    // already) and still stays in the free area.
    const int before = panel->height;
    runProcess({"xdotool", "key", "--delay", "150", "shift+Tab", "space", "Down", "Return"}, environment_);
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] {
        panel = windowOfWidth(280 * scale);
        return panel && (scale > 1 || panel->height > before)
            && inside(Rect{double(panel->x), double(panel->y), double(panel->width), double(panel->height)});
    }, std::chrono::seconds(5)))
        << "panel with the preview " << panel->x << "," << panel->y << " " << panel->width << "x" << panel->height;
}

INSTANTIATE_TEST_SUITE_P(Scales, TrayOnALaptopScreen, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "scale" + std::to_string(info.param);
                         });

} // namespace
} // namespace vantrel::testing
