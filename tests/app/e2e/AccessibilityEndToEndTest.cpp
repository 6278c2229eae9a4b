// The tray panel as a screen reader meets it: the real layout-vantrel under Xvfb + Openbox with
// trayer, its accessibility tree read over AT-SPI (what Orca reads) on a private session bus and
// accessibility bus, in Japanese and in English.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One accessible object as accessibility_tree.py prints it.
struct Node {
    int depth = 0;
    std::string role;
    std::string name;
    bool focusable = false;
    bool showing = false;
};

// Reads one JSON object per line and skips any line that does not parse, such as other output from
// the script. A key that is absent gives 0, empty or false, so no object is dropped for a missing
// field.
std::vector<Node> parseTree(const std::string& text)
{
    std::vector<Node> nodes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto object = nlohmann::json::parse(line, nullptr, false);
        if (object.is_discarded())
            continue;
        nodes.push_back({object.value("depth", 0), object.value("role", ""), object.value("name", ""),
                         object.value("focusable", false), object.value("showing", false)});
    }
    return nodes;
}

// Returns the first node whose role and name both match exactly, or null. The pointer points into
// nodes, so it is only good until that vector is replaced.
const Node* findNode(const std::vector<Node>& nodes, const std::string& role, const std::string& name)
{
    for (const Node& node : nodes) {
        if (node.role == role && node.name == name)
            return &node;
    }
    return nullptr;
}

// The names the panel should give, in one language.
struct Language {
    std::string label;  // the test's name
    std::string locale; // LANG
    // The accessible name of the apply button on the row of the layout the test saves as "Coding".
    std::string applyCoding;
    std::string moreCoding;
    std::vector<std::string> switches;     // the switches' own names
    std::vector<std::string> explanations; // their explanation buttons, in the same order
};

const Language japanese{
    "Japanese",
    "ja_JP.UTF-8",
    "Coding を適用",
    "Coding のその他の操作",
    {"ディスプレイをつないだ・外したとき、配置を自動で戻す", "自動で適用したときに通知する", "デスクトップをまたいで適用する"},
    {"「ディスプレイをつないだ・外したとき、配置を自動で戻す」の説明", "「自動で適用したときに通知する」の説明",
     "「デスクトップをまたいで適用する」の説明"},
};

const Language english{
    "English",
    "en_US.UTF-8",
    "Apply Coding",
    "More actions for Coding",
    {"Restore the layout when displays are connected or disconnected", "Notify when a layout is applied automatically",
     "Apply across desktops"},
    {"Explanation of \u201CRestore the layout when displays are connected or disconnected\u201D",
     "Explanation of \u201CNotify when a layout is applied automatically\u201D", "Explanation of \u201CApply across desktops\u201D"},
};

// GoogleTest finds this overload through the argument's namespace and prints the label in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.label;
}

class AccessibilityEndToEnd : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        home_.emplace("vantrel-a11y");
        home_->skipFirstRun();
        // The session bus socket lives in the private home, so the bus and everything addressed to
        // it stay apart from the machine running the test.
        const std::string socket = (*home_ / "bus").string();
        // An empty LANGUAGE keeps a value inherited from the outer environment from overriding
        // LANG, which is what picks the language under test.
        environment_ = withVariables(home_->environment(desktop_->environment()), {
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket},
            {"LANG", GetParam().locale},
            {"LANGUAGE", ""},
            // Qt's bridge to AT-SPI, whether or not a screen reader announced itself.
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
            {"QT_ACCESSIBILITY", "1"},
        });
        bus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + socket},
            environment_, (*home_ / "dbus.log").string());
        // dbus-daemon runs in the background. The socket file alone does not show that it accepts
        // calls, so the wait also needs a GetId round trip to succeed.
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
            return fs::exists(socket)
                && run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"}).exitCode == 0;
        }, 10s)) << readFile(*home_ / "dbus.log");
        // The accessibility bus and its registry, as the desktop session starts them.
        a11yBus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, environment_,
            (*home_ / "at-spi.log").string());
        // GetAddress only answers once the launcher has taken the org.a11y.Bus name. Until then,
        // the application's accessibility bridge would have nothing to register with.
        ASSERT_TRUE(VirtualDesktop::waitUntil([&] {
            return run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"}).exitCode == 0;
        }, 10s)) << readFile(*home_ / "at-spi.log");
    }

    // Processes stop in the reverse order of their start: the application before the tray and both
    // buses, and the display last. The logs are printed before home_ is reset because they live
    // inside it.
    void TearDown() override
    {
        app_.reset();
        tray_.reset();
        a11yBus_.reset();
        bus_.reset();
        desktop_.reset();
        if (HasFailure()) {
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
            std::cerr << "accessibility bus:\n" << readFile(*home_ / "at-spi.log") << "\n";
        }
        home_.reset();
    }

    ProcessResult run(const std::vector<std::string>& argv) { return runProcess(argv, environment_); }

    // Picks the panel from the visible windows of the application's class, or nothing while the
    // panel is closed.
    std::optional<WindowGeometry> panel()
    {
        return panelAmong(visibleWindowsOfClass("layout-vantrel", environment_));
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> a11yBus_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<ChildProcess> app_;
};

TEST_P(AccessibilityEndToEnd, PanelControlsHaveRolesAndNamesThatSayWhatTheyDo)
{
    const Language& language = GetParam();
    desktop_->createWindow({.wmClass = "Editor", .pid = 5301, .title = "notes.txt", .frame = {60, 80, 700, 500}});
    // The layout is saved before the application starts, so the panel has a row named "Coding"
    // whose buttons are checked below.
    const ProcessResult saved = run({VANTRELCTL_PATH, "save", "Coding"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;

    // trayer supplies the system tray the icon docks into. Without it, no tray icon window would
    // appear to click.
    tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                    "--widthtype", "request", "--height", "24",
                                                                    "--SetDockType", "true"},
                                           environment_, (*home_ / "trayer.log").string());
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                          (*home_ / "app.log").string());
    std::optional<WindowGeometry> icon;
    ASSERT_TRUE(VirtualDesktop::waitUntil(
        [&] { return (icon = trayIconAmong(visibleWindowsOfClass("layout-vantrel", environment_))).has_value(); },
        20s))
        << "no tray icon";
    // The click goes to the icon's centre. For example, an icon at x 1000 with width 24 is clicked
    // at x 1012.
    run({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
         std::to_string(icon->y + icon->height / 2), "click", "1"});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return panel().has_value(); }, 20s)) << "the panel did not open";

    // The tree fills in as the bridge registers the panel's objects: read it until the row is there.
    std::vector<Node> tree;
    std::string raw;
    // The dump is retried for up to 30 seconds. raw keeps stdout and stderr together, so a failure
    // shows what the script said, while only stdout is parsed.
    const bool read = VirtualDesktop::waitUntil([&] {
        // Debian's Python, which python3-pyatspi installs into.
        const ProcessResult dump = run({"/usr/bin/python3", ACCESSIBILITY_TREE_SCRIPT, "layout-vantrel"});
        raw = dump.out + dump.err;
        tree = parseTree(dump.out);
        return findNode(tree, "push button", language.applyCoding) != nullptr;
    }, 30s);
    ASSERT_TRUE(read) << "the row's apply button was not read:\n" << raw;

    SCOPED_TRACE(raw);
    EXPECT_TRUE(findNode(tree, "push button", language.moreCoding));
    // Switches and explanations are matched by index, so explanations must list its entries in the
    // same order as switches.
    for (std::size_t i = 0; i < language.switches.size(); ++i) {
        SCOPED_TRACE(language.switches[i]);
        bool switchRead = false;
        // Any of the three roles that a toggle can be exposed as is accepted. Once one matches,
        // the || skips the remaining lookups.
        for (const std::string role : {"check box", "toggle button", "switch"})
            switchRead = switchRead || findNode(tree, role, language.switches[i]);
        EXPECT_TRUE(switchRead) << "the switch is read with its label and a role that can be toggled";
        EXPECT_TRUE(findNode(tree, "push button", language.explanations[i]));
    }

    // Every control a user can reach with the keyboard says what it is and what it does: no
    // unnamed buttons, no symbol names, no bare "…".
    const std::set<std::string> vague{"unknown", "invalid", "filler", "redundant object", "panel"};
    int controls = 0;
    // Only nodes that are both focusable and showing count as controls that a keyboard user can
    // reach.
    for (const Node& node : tree) {
        if (!node.focusable || !node.showing)
            continue;
        ++controls;
        SCOPED_TRACE(node.role + " \"" + node.name + "\"");
        EXPECT_EQ(vague.count(node.role), 0u) << "a control without a role of its own";
        EXPECT_FALSE(node.name.empty()) << "a control without a name";
        EXPECT_EQ(node.name.find("info.circle"), std::string::npos);
        EXPECT_EQ(node.name.find("ellipsis"), std::string::npos);
        EXPECT_NE(node.name, "\u2026");
    }
    // A lower bound on the controls counted, so that the checks in the loop cannot pass on a tree
    // where nothing was focusable.
    EXPECT_GE(controls, 6) << "the panel's controls are focusable";
    // Every node is checked here, not only controls, because a label is read out too.
    for (const Node& node : tree) {
        EXPECT_EQ(node.name.find("\u2060"), std::string::npos)
            << "word joiners, which only steer line breaks, are read out: " << node.name;
    }
}

// The label becomes the parameter's name in test names, for example
// Languages/AccessibilityEndToEnd.PanelControlsHaveRolesAndNamesThatSayWhatTheyDo/Japanese.
INSTANTIATE_TEST_SUITE_P(Languages, AccessibilityEndToEnd, ::testing::Values(japanese, english),
                         [](const ::testing::TestParamInfo<Language>& info) { return info.param.label; });

} // namespace
} // namespace vantrel::testing
