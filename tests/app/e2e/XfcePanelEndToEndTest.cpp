// The tray application under Xfce's panel (xfce4-panel with its status tray plugin), the
// StatusNotifierItem host most users of a plain X11 desktop meet: the real layout-vantrel under
// Xvfb + Openbox with a private session bus, driven by mouse and keyboard through the panel. The
// panel shows the icon, opens our panel on a click and draws the menu we export on a right click;
// choosing its entries reaches us the way that host sends them (com.canonical.dbusmenu's
// AboutToShowGroup and EventGroup, through libdbusmenu).
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One panel along the top of the screen: an expanding separator, then the status tray at the right
// end, so that the only icon in it sits in the panel's last square.
constexpr const char* panelChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="icon-size" type="uint" value="22"/>
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
)";

class XfcePanelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        home_.emplace("vantrel-xfce");
        home_->skipFirstRun();
        const fs::path channels = *home_ / "config/xfce4/xfconf/xfce-perchannel-xml";
        fs::create_directories(channels);
        std::ofstream(channels / "xfce4-panel.xml") << panelChannel;

        const std::string socket = (*home_ / "bus").string();
        environment_ = withVariables(home_->environment(desktop_->environment()),
                                    {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket}, {"LANG", "C.UTF-8"},
                                     // Why the panel opens and closes, in the output of a failure.
                                     {"QT_LOGGING_RULES", "vantrel.tray.panel.debug=true"}});
        busDaemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + socket},
            environment_, (*home_ / "dbus.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return hasOwner("org.freedesktop.DBus"); }, 10s))
            << readFile(*home_ / "dbus.log");
        // The panel's settings come from xfconfd, which the bus starts on the panel's first call.
        panel_ = std::make_unique<ChildProcess>(std::vector<std::string>{"xfce4-panel", "--disable-wm-check"},
                                                environment_, (*home_ / "panel.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return hasOwner("org.kde.StatusNotifierWatcher"); }, 30s))
            << "the panel's tray did not start\n" << readFile(*home_ / "panel.log");
        // The pointer away from the panel.
        run({"xdotool", "mousemove", "600", "600"});
    }

    void TearDown() override
    {
        app_.reset();
        panel_.reset();
        busDaemon_.reset();
        desktop_.reset();
        if (HasFailure())
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\npanel output:\n"
                      << readFile(*home_ / "panel.log") << "\n";
        home_.reset();
    }

    ProcessResult run(const std::vector<std::string>& argv) { return runProcess(argv, environment_); }

    bool hasOwner(const std::string& name)
    {
        const ProcessResult answer = run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                          "string:" + name});
        return answer.exitCode == 0 && answer.out.find("boolean true") != std::string::npos;
    }

    // The items the panel's watcher knows, as it prints them.
    std::string registeredItems()
    {
        return run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                    "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                    "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"})
            .out;
    }

    std::optional<WindowGeometry> xfcePanel()
    {
        for (const WindowGeometry& g : visibleWindowsOfClass("xfce4-panel", environment_))
            if (g.width >= 1000 && g.height >= 20 && g.height <= 60)
                return g;
        return std::nullopt;
    }

    // The menu the tray plugin pops up; the plugin runs in the panel's plugin process.
    std::optional<WindowGeometry> hostMenu()
    {
        for (const WindowGeometry& g : visibleWindowsOfClass("wrapper-2.0", environment_))
            if (g.width > 40 && g.height > 20 && g.height < 400)
                return g;
        return std::nullopt;
    }

    std::optional<WindowGeometry> ourPanel()
    {
        return panelAmong(visibleWindowsOfClass("layout-vantrel", environment_));
    }

    void clickIcon(int button)
    {
        run({"xdotool", "mousemove", std::to_string(icon_.first), std::to_string(icon_.second), "click",
             std::to_string(button)});
    }

    // Starts the application and finds its icon in Xfce's panel.
    void startApp()
    {
        app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                              (*home_ / "app.log").string());
        ASSERT_TRUE(VirtualDesktop::waitUntil(
            [&] { return registeredItems().find("StatusNotifierItem-") != std::string::npos; }, 20s))
            << "the item did not register with the panel";
        bar_ = xfcePanel();
        ASSERT_TRUE(bar_.has_value()) << "no panel window";
        // The tray is the panel's last square; its only icon fills it.
        icon_ = {bar_->x + bar_->width - bar_->height / 2, bar_->y + bar_->height / 2};
    }

    enum class Entry { First, Last };

    // Opens the icon's menu by a right click and clicks its first or last entry. Until the panel
    // has drawn the icon a click meets nothing, and a menu opened before the host has read ours
    // holds less than our `entries` entries: such a menu is closed and the click repeated. The
    // entry is clicked, not reached with the keyboard: keys sent before GTK's menu holds the
    // keyboard grab are lost, while a click on the mapped menu always reaches it. Entries are
    // about 28 pixels high; the first one's middle is near the menu's top, the last one's near
    // its bottom.
    void chooseFromMenu(Entry entry, int entries = 2)
    {
        constexpr int entryHeight = 28;
        std::optional<WindowGeometry> menu;
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
            clickIcon(3);
            if (!VirtualDesktop::waitUntil([&] { return (menu = hostMenu()).has_value(); }, 3s))
                return false;
            if (menu->height >= entryHeight * entries)
                return true;
            run({"xdotool", "key", "Escape"});
            VirtualDesktop::waitUntil([&] { return !hostMenu().has_value(); }, 3s);
            return false;
        }, 30s)) << "the panel showed no menu with our entries for the icon";
        const int y = entry == Entry::First ? menu->y + entryHeight / 2 + 2 : menu->y + menu->height - entryHeight / 2 - 2;
        run({"xdotool", "mousemove", std::to_string(menu->x + menu->width / 2), std::to_string(y), "click", "1"});
        EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !hostMenu().has_value(); }, 5s));
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> busDaemon_;
    std::unique_ptr<ChildProcess> panel_;
    std::unique_ptr<ChildProcess> app_;
    std::optional<WindowGeometry> bar_;
    // The middle of the icon in the panel.
    std::pair<int, int> icon_;
};

// The icon shows in Xfce's panel (not in its XEmbed tray); the right click's menu holds our entries,
// and choosing パネルを開く opens our panel below the icon, as a click on the icon does; 終了 ends the
// application and takes the icon away.
TEST_F(XfcePanelEndToEnd, MenuEntriesChosenInThePanelAct)
{
    ASSERT_NO_FATAL_FAILURE(startApp());
    const std::optional<WindowGeometry> bar = bar_;
    EXPECT_FALSE(trayIconAmong(visibleWindowsOfClass("layout-vantrel", environment_)).has_value())
        << "an XEmbed icon beside the item";

    chooseFromMenu(Entry::First); // パネルを開く
    std::optional<WindowGeometry> shown;
    const auto panelShown = [&] { return VirtualDesktop::waitUntil([&] { return (shown = ourPanel()).has_value(); }, 10s); };
    bool opened = panelShown();
    if (!opened && readFile(*home_ / "app.log").find("shown") == std::string::npos) {
        // The choice never reached us (the application logs every panel it shows): the host's
        // menu lost the click, which a loaded machine makes it do now and then. Chosen again; a
        // panel that was shown and went away again is ours to answer for, and fails.
        std::cerr << "the host's menu lost the click on パネルを開く; chosen again\n";
        chooseFromMenu(Entry::First);
        opened = panelShown();
    }
    ASSERT_TRUE(opened) << "choosing パネルを開く in the panel's menu opened no panel";
    EXPECT_GE(shown->y, bar->y + bar->height - 1);
    EXPECT_GE(shown->x + shown->width, icon_.first - 2);
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return !ourPanel().has_value(); }, 5s));

    // A click on the icon opens it too.
    clickIcon(1);
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return ourPanel().has_value(); }, 10s))
        << "a click on the icon opened no panel";
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return !ourPanel().has_value(); }, 5s));

    chooseFromMenu(Entry::Last); // 終了
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return !app_->running(); }, 10s))
        << "choosing 終了 in the panel's menu did not end the application";
    EXPECT_TRUE(VirtualDesktop::waitUntil(
        [&] { return registeredItems().find("StatusNotifierItem-") == std::string::npos; }, 10s))
        << "the icon stayed in the panel";
}

// A layout in two clicks: the right click's menu lists the saved layouts above パネルを開く, with
// their shortcuts, and choosing one applies it.
TEST_F(XfcePanelEndToEnd, ALayoutChosenInThePanelsMenuIsApplied)
{
    const core::Rect editorFrame{60, 80, 700, 500};
    const core::Rect movedFrame{400, 300, 500, 400};
    const auto editor = desktop_->createWindow({.wmClass = "Editor", .pid = 5301, .title = "notes.txt", .frame = editorFrame});
    ASSERT_NO_FATAL_FAILURE(startApp());
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {VANTRELCTL_PATH, "save", "Desk"}, {VANTRELCTL_PATH, "shortcut", "Desk", "ctrl+alt+1"}}) {
        const ProcessResult done = run(command);
        ASSERT_EQ(done.exitCode, 0) << done.out << done.err;
    }
    ASSERT_TRUE(desktop_->moveTo(editor, movedFrame));

    chooseFromMenu(Entry::First, 3); // Desk, パネルを開く, 終了
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return desktop_->frameOf(editor) == editorFrame; }, 10s))
        << "choosing Desk in the panel's menu did not apply it";
    EXPECT_FALSE(ourPanel().has_value());
}

} // namespace
} // namespace vantrel::testing
