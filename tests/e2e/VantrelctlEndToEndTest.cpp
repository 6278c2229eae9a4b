// vantrelctl end to end: the real binary against Xvfb + Openbox with windows of the test's own,
// each test with its own data, settings and runtime folders.
#include "cli/ControlProtocol.h"
#include "core/engine/WindowEngine.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using core::Rect;
using Json = nlohmann::json;

std::string describe(const ProcessResult& r)
{
    return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

class VantrelctlEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktop = new VirtualDesktop(); }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vantrel-e2e-XXXXXX").string();
        home_ = ::mkdtemp(pattern.data());
        for (const char* sub : {"data", "config", "runtime"})
            fs::create_directory(home_ / sub);
        fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }

    void TearDown() override
    {
        for (auto window : windows_)
            desktop->destroyWindow(window);
        fs::remove_all(home_);
    }

    fs::path storeFile() const { return home_ / "data" / "Vantrel" / "workspaces.json"; }

    void setCrossDesktop(bool on)
    {
        fs::create_directories(home_ / "config" / "Vantrel");
        std::ofstream(home_ / "config" / "Vantrel" / "Vantrel.conf")
            << "[General]\ncrossDesktopApply=" << (on ? "true" : "false") << "\n";
    }

    ProcessResult ctl(std::vector<std::string> args, const std::map<std::string, std::string>& extra = {})
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        std::map<std::string, std::string> variables{
            {"HOME", home_.string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
            // The texts in their source language, whatever the languages of the one running the tests.
            {"LANG", "C.UTF-8"},
            {"LANGUAGE", ""},
        };
        for (const auto& [name, value] : extra)
            variables[name] = value;
        return runProcess(args, withVariables(desktop->environment(), variables));
    }

    VirtualDesktop::WindowId window(const WindowSpec& wanted)
    {
        const auto id = desktop->createWindow(wanted);
        windows_.push_back(id);
        return id;
    }

    static VirtualDesktop* desktop;
    fs::path home_;
    std::vector<VirtualDesktop::WindowId> windows_;
};

VirtualDesktop* VantrelctlEndToEnd::desktop = nullptr;

TEST_F(VantrelctlEndToEnd, SaveMoveAwayApplyPutsEveryWindowBack)
{
    struct Placed {
        WindowSpec wanted;
        Rect away;
    };
    const std::vector<Placed> placed{
        {{.wmClass = "Editor", .pid = 4101, .title = "a.txt", .frame = {60, 80, 500, 400}}, {900, 500, 500, 400}},
        {{.wmClass = "Editor", .pid = 4101, .title = "b.txt", .frame = {600, 120, 640, 480}}, {20, 30, 300, 200}},
        {{.wmClass = "Viewer", .pid = 4102, .title = "写真.png", .frame = {200, 500, 700, 450}}, {1100, 40, 700, 450}},
        // A client that does not tell its pid is saved and applied all the same.
        {{.wmClass = "Legacy", .title = "legacy", .titleKind = TitleKind::wmNameCompoundText,
          .frame = {1300, 100, 400, 300}},
         {1400, 700, 420, 320}},
    };
    std::vector<VirtualDesktop::WindowId> ids;
    for (const Placed& p : placed)
        ids.push_back(window(p.wanted));

    const auto saved = ctl({"save", "Desk"});
    ASSERT_EQ(saved.exitCode, 0) << describe(saved);
    EXPECT_EQ(saved.out, "Desk: 4ウィンドウを保存\n");

    // The file, and the listing of the windows as they stand.
    const auto list = ctl({"list", "--json"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, readFile(storeFile()));
    const Json listed = Json::parse(ctl({"windows", "--json"}).out);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].wanted.title);
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const Json& w) { return w["title"] == placed[i].wanted.title; });
        ASSERT_NE(it, listed.end());
        EXPECT_EQ((*it)["bundleID"], placed[i].wanted.wmClass);
        const Rect frame = *desktop->frameOf(ids[i]);
        EXPECT_EQ((*it)["frame"], Json::parse("[[" + std::to_string(int(frame.x)) + "," + std::to_string(int(frame.y))
                                              + "],[" + std::to_string(int(frame.width)) + ","
                                              + std::to_string(int(frame.height)) + "]]"));
    }

    for (std::size_t i = 0; i < placed.size(); ++i)
        ASSERT_TRUE(desktop->moveTo(ids[i], placed[i].away));

    const auto applied = ctl({"apply", "Desk"});
    ASSERT_EQ(applied.exitCode, 0) << describe(applied);
    EXPECT_EQ(applied.out, "Desk: 4ウィンドウを移動\n");
    for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].wanted.title);
        EXPECT_EQ(desktop->frameOf(ids[i]), placed[i].wanted.frame);
    }

    const auto again = ctl({"apply", "Desk"});
    EXPECT_EQ(again.out, "Desk: 0ウィンドウを移動（4ウィンドウは配置済み）\n");
}

// Without the tray application the undo record of an apply lives in a private runtime file, so
// that the next run of vantrelctl puts back what the last apply moved, once; a window moved by
// hand since is left alone.
TEST_F(VantrelctlEndToEnd, UndoPutsBackWhatTheLastApplyMovedOnce)
{
    const Rect savedA{60, 80, 500, 400};
    const Rect savedB{600, 120, 640, 480};
    const auto a = window({.wmClass = "Editor", .pid = 4171, .title = "a.txt", .frame = savedA});
    const auto b = window({.wmClass = "Editor", .pid = 4171, .title = "b.txt", .frame = savedB});
    ASSERT_EQ(ctl({"save", "Desk"}).exitCode, 0);

    const auto nothing = ctl({"undo"});
    EXPECT_EQ(nothing.exitCode, 9) << describe(nothing);
    EXPECT_NE(nothing.err.find("元に戻す適用はありません"), std::string::npos) << nothing.err;

    const Rect awayA{900, 500, 500, 400};
    const Rect awayB{20, 30, 640, 480};
    ASSERT_TRUE(desktop->moveTo(a, awayA));
    ASSERT_TRUE(desktop->moveTo(b, awayB));
    ASSERT_EQ(ctl({"apply", "Desk"}).exitCode, 0);
    EXPECT_EQ(desktop->frameOf(a), savedA);

    const fs::path record = home_ / "runtime" / "vantrel" / ("undo-" + cli::ControlProtocol::displayKey(desktop->displayName()).value() + ".json");
    struct stat info {};
    ASSERT_EQ(::stat(record.c_str(), &info), 0) << record;
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const Rect byHand{300, 300, 640, 480};
    ASSERT_TRUE(desktop->moveTo(b, byHand));
    const auto undone = ctl({"undo"});
    ASSERT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_EQ(undone.out, "Desk: 適用を元に戻しました（1ウィンドウ）、その後に動かされたか閉じられた1ウィンドウはそのまま\n");
    EXPECT_EQ(desktop->frameOf(a), awayA);
    EXPECT_EQ(desktop->frameOf(b), byHand);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(ctl({"undo"}).exitCode, 9);
}

// A window held by its minimum size is moved but not placed: the outcome says so, and the exit
// status tells a script that the layout is not fully in place.
TEST_F(VantrelctlEndToEnd, AWindowHeldByItsSizeHintsIsMovedButReportedAsNotPlaced)
{
    const auto held = window({.wmClass = "Held", .pid = 4151, .title = "held", .frame = {100, 100, 500, 400},
                              .fixedSize = true});
    ASSERT_EQ(ctl({"save", "Held"}).exitCode, 0);
    Json saved = Json::parse(readFile(storeFile()));
    ASSERT_EQ(saved[0]["windows"].size(), 1u);
    saved[0]["windows"][0]["relativeFrame"] = Json::parse("[[300,200],[300,200]]");
    std::ofstream(storeFile()) << saved.dump();

    const auto applied = ctl({"apply", "Held"});
    EXPECT_EQ(applied.exitCode, 8) << describe(applied);
    EXPECT_EQ(applied.out, "");
    EXPECT_NE(applied.err.find("保存した位置と大きさに置けませんでした"), std::string::npos) << applied.err;
    const auto frame = desktop->frameOf(held);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->x, 300);
    EXPECT_EQ(frame->width, 500);
}

// Two monitors side by side made from the one Xvfb screen; the screen's own monitor again when
// the test ends.
class SplitScreen {
public:
    explicit SplitScreen(VirtualDesktop& desktop)
        : desktop_(desktop)
    {
        if (desktop.runXrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "screen"}) != 0
            || desktop.runXrandr({"--setmonitor", "right", "960/254x1080/286+960+0", "none"}) != 0)
            throw std::runtime_error("xrandr --setmonitor failed");
    }
    ~SplitScreen()
    {
        desktop_.runXrandr({"--delmonitor", "right"});
        desktop_.runXrandr({"--delmonitor", "left"});
    }
    void unplugRight() { desktop_.runXrandr({"--delmonitor", "right"}); }

private:
    VirtualDesktop& desktop_;
};

TEST_F(VantrelctlEndToEnd, WindowsOfAMissingMonitorAreClampedOntoTheMainOne)
{
    SplitScreen monitors(*desktop);
    const auto left = window({.wmClass = "LeftApp", .pid = 4201, .title = "left", .frame = {100, 100, 400, 300}});
    const auto right = window({.wmClass = "RightApp", .pid = 4202, .title = "right", .frame = {1660, 200, 500, 400}});

    ASSERT_EQ(ctl({"save", "Split"}).out, "Split: 2ウィンドウを保存\n");
    const Json saved = Json::parse(readFile(storeFile()));
    EXPECT_EQ(saved[0]["displaySignature"], Json::parse(R"(["display-left","display-right"])"));
    EXPECT_EQ(saved[0]["windows"][1]["relativeFrame"], Json::parse("[[700,200],[500,400]]"));

    monitors.unplugRight();
    const Json displays = Json::parse(ctl({"displays", "--json"}).out);
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0]["uuid"], "display-left");
    ASSERT_TRUE(desktop->moveTo(left, {300, 500, 400, 300}));

    const auto applied = ctl({"apply", "Split"});
    ASSERT_EQ(applied.exitCode, 0) << describe(applied);
    EXPECT_EQ(applied.out, "Split: 2ウィンドウを移動\n");
    EXPECT_EQ(desktop->frameOf(left), (Rect{100, 100, 400, 300}));
    // 700 + 500 passes the 960 points of the left monitor: pulled in to end at its right edge.
    const Rect expected = core::WindowEngine::clamp({700, 200, 500, 400}, {0, 0, 960, 1080});
    EXPECT_EQ(expected, (Rect{460, 200, 500, 400}));
    EXPECT_EQ(desktop->frameOf(right), expected);

    // The preview shows the same: the right monitor listed as not connected, its window on the left.
    const Json preview = Json::parse(ctl({"preview", "Split", "--json"}).out);
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0]["windows"].size(), 2u);
    EXPECT_EQ(preview[1]["uuid"], "display-right");
    EXPECT_EQ(preview[1]["isConnected"], false);
}

// A layout saved across desktops keeps each window's desktop: applied across desktops, a window
// the user brought onto the current desktop goes back to its own. (Layouts saved without desktops
// gather such windows, as the X11 tests show.)
TEST_F(VantrelctlEndToEnd, CrossDesktopApplyReturnsAWindowToItsSavedDesktop)
{
    // Across desktops by the option for one command, or by the tray application's setting.
    struct Case {
        std::string name;
        bool setting;
        std::vector<std::string> across;  // options that widen the scope
        std::vector<std::string> current; // options that keep it to the current desktop
    };
    const std::vector<Case> cases{
        {"option", false, {"--all-desktops"}, {}},
        {"setting", true, {}, {"--current-desktop"}},
    };
    const std::uint32_t current = desktop->currentDesktop();
    const std::uint32_t other = current == 1 ? 2 : 1;
    const Rect here{150, 150, 600, 400};
    const Rect there{800, 300, 500, 350};
    auto with = [](std::vector<std::string> args, const std::vector<std::string>& options) {
        args.insert(args.end(), options.begin(), options.end());
        return args;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCrossDesktop(c.setting);
        const auto stay = window({.wmClass = "Stay", .pid = 4301, .title = "stay", .frame = here});
        // Sent away after it was mapped, as a user does (`wmctrl -i -r WIN -t N`): Openbox then
        // marks it Iconic without _NET_WM_STATE_HIDDEN, which is not minimised.
        const auto gather = window({.wmClass = "Gather", .pid = 4302, .title = "gather", .frame = there});
        desktop->sendToDesktop(gather, other);
        const auto listed = ctl(with({"windows"}, c.across));
        EXPECT_NE(listed.out.find("\tGather\t"), std::string::npos) << describe(listed);

        const auto saved = ctl(with({"save", "All-" + c.name}, c.across));
        ASSERT_EQ(saved.out, "All-" + c.name + ": 2ウィンドウを保存\n") << describe(saved);
        EXPECT_EQ(ctl(with({"save", "Here-" + c.name}, c.current)).out,
                  "Here-" + c.name + ": 1ウィンドウを保存\n");

        // Within the current desktop the other desktop's window stays where it is.
        ASSERT_TRUE(desktop->moveTo(stay, {20, 20, 600, 400}));
        const auto currentOnly = ctl(with({"apply", "All-" + c.name}, c.current));
        EXPECT_EQ(currentOnly.out, "All-" + c.name + ": 1ウィンドウを移動、ほかのデスクトップの1ウィンドウはそのまま\n")
            << describe(currentOnly);
        EXPECT_EQ(desktop->desktopOf(gather), other);

        // Brought here and moved by the user, it goes back to its desktop and frame.
        desktop->sendToDesktop(gather, current);
        ASSERT_TRUE(desktop->moveTo(gather, {40, 500, 500, 350}));
        const auto returned = ctl(with({"apply", "All-" + c.name}, c.across));
        ASSERT_EQ(returned.exitCode, 0) << describe(returned);
        EXPECT_EQ(returned.out, "All-" + c.name + ": 1ウィンドウを移動（1ウィンドウは配置済み）\n");
        EXPECT_EQ(desktop->desktopOf(gather), other);
        EXPECT_EQ(desktop->frameOf(gather), there);
        EXPECT_EQ(desktop->frameOf(stay), here);

        desktop->destroyWindow(stay);
        desktop->destroyWindow(gather);
        windows_.clear();
    }
}

TEST_F(VantrelctlEndToEnd, ErrorPathsExitWithTheirStatus)
{
    window({.wmClass = "Editor", .pid = 4401, .title = "doc", .frame = {100, 100, 500, 400}});
    ASSERT_EQ(ctl({"save", "Desk"}).exitCode, 0);
    ASSERT_EQ(ctl({"shortcut", "Desk", "cmd+shift+1"}).exitCode, 0);
    ASSERT_EQ(ctl({"save", "Other"}).exitCode, 0);
    ASSERT_EQ(ctl({"shortcut", "Other", "ctrl+alt+left"}).exitCode, 0);

    const fs::path broken = home_ / "broken";
    fs::create_directories(broken / "Vantrel");
    const std::string brokenText = "{\"not\": \"a list\"}\n";
    std::ofstream(broken / "Vantrel" / "workspaces.json") << brokenText;

    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int exitCode;
        std::string out; // the whole of stdout
    };
    const std::vector<Case> cases{
        {{"--help"}, {}, 0, ""},
        {{"frobnicate"}, {}, 2, ""},
        {{"shortcut", "Desk", "hyper+1"}, {}, 2, ""},
        {{"save", "DESK"}, {}, 3, ""},
        {{"apply", "Nope"}, {}, 4, ""},
        {{"rename", "Desk", "  "}, {}, 4, ""},
        // An error is said once, on stderr: no status text beside it on stdout.
        {{"rename", "Desk", "OTHER"}, {}, 5, ""},
        {{"shortcut", "Desk", "alt+ctrl+left"}, {}, 5, ""},
        {{"windows"}, {{"DISPLAY", ":4242"}}, 6, ""},
        {{"apply", "Desk"}, {{"DISPLAY", ""}}, 6, ""},
        // The status texts follow the user's languages.
        {{"rename", "Desk", "Desk2"}, {{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en:ja"}}, 0,
         "Renamed \u201CDesk\u201D to \u201CDesk2\u201D\n"},
        {{"rename", "Desk2", "Desk"}, {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, 0,
         "「Desk2」を「Desk」に変更しました\n"},
        {{"list"}, {{"XDG_DATA_HOME", broken.string()}}, 1, ""},
        {{"list", "--json"}, {{"XDG_DATA_HOME", broken.string()}}, 1, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        const auto result = ctl(c.args, c.env);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        if (c.args.front() != "--help") {
            EXPECT_EQ(result.out, c.out);
        }
        EXPECT_EQ(result.err.empty(), c.exitCode == 0) << describe(result);
    }
    EXPECT_EQ(readFile(broken / "Vantrel" / "workspaces.json"), brokenText) << "a read-only command rewrote it";
}

// Another X client holding the key refuses the grab: reported by shortcut and by save.
// Everything vantrelctl says of its own is in the one language of the locale: Japanese, the
// language the texts are written in, or English where the user's languages prefer it.
TEST_F(VantrelctlEndToEnd, ErrorSentencesFollowTheLocale)
{
    window({.wmClass = "Editor", .pid = 4451, .title = "doc", .frame = {100, 100, 500, 400}});
    ASSERT_EQ(ctl({"save", "Desk"}).exitCode, 0);
    ASSERT_EQ(ctl({"save", "Other"}).exitCode, 0);

    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int exitCode;
        std::string japanese; // the whole of stderr under ja_JP
        std::string english;  // and under en_US
    };
    const std::vector<Case> cases{
        {{"frobnicate"}, {}, 2,
         "vantrelctl: 「frobnicate」というコマンドはありません。\n使い方は「vantrelctl --help」で確かめられます。\n",
         "vantrelctl: unknown command \u201Cfrobnicate\u201D.\nTry 'vantrelctl --help'.\n"},
        {{"list", "--launch"}, {}, 2,
         "vantrelctl: コマンド list に「--launch」というオプションはありません。\n"
         "使い方は「vantrelctl list --help」で確かめられます。\n",
         "vantrelctl: the command list has no option \u201C--launch\u201D.\nTry 'vantrelctl list --help'.\n"},
        {{"apply", "desk"}, {}, 4, "vantrelctl: 「desk」という名前の配置はありません。「Desk」のことですか？\n",
         "vantrelctl: no layout is named \u201Cdesk\u201D. Did you mean \u201CDesk\u201D?\n"},
        {{"save", "DESK"}, {}, 3,
         "vantrelctl: 「Desk」という名前の配置はすでにあります。ウィンドウを置き換えるには --overwrite "
         "を付けてください（ショートカットはそのままです）。\n",
         "vantrelctl: a layout named \u201CDesk\u201D already exists; add --overwrite to replace its windows (it "
         "keeps its shortcut).\n"},
        {{"rename", "Desk", "OTHER"}, {}, 5,
         "vantrelctl: 「OTHER」という名前の配置がすでにあります（大文字と小文字は区別しません）。\n",
         "vantrelctl: another layout is already named \u201COTHER\u201D (ignoring case).\n"},
        {{"windows"}, {{"DISPLAY", ":4242"}}, 6,
         "vantrelctl: ウィンドウを読み取ることも動かすこともできません。X のディスプレイ（$DISPLAY）を開けないか、"
         "_NET_CLIENT_LIST と _NET_MOVERESIZE_WINDOW に対応した EWMH のウィンドウマネージャーが動いていません。\n",
         "vantrelctl: cannot read or move windows: no X display could be opened ($DISPLAY), or no EWMH window "
         "manager with _NET_CLIENT_LIST and _NET_MOVERESIZE_WINDOW runs on it.\n"},
    };
    for (const Case& c : cases) {
        for (const bool english : {false, true}) {
            std::map<std::string, std::string> env = c.env;
            env["LANG"] = english ? "en_US.UTF-8" : "ja_JP.UTF-8";
            SCOPED_TRACE(c.args.front() + " under " + env["LANG"]);
            const auto result = ctl(c.args, env);
            EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, english ? c.english : c.japanese);
        }
    }
}

TEST_F(VantrelctlEndToEnd, ShortcutHeldByAnotherClientIsReported)
{
    window({.wmClass = "Editor", .pid = 4501, .title = "doc", .frame = {100, 100, 500, 400}});
    ASSERT_EQ(ctl({"save", "Desk"}).exitCode, 0);

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> other(
        xcb_connect(desktop->displayName().c_str(), nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(other.get()), 0);
    const xcb_setup_t* setup = xcb_get_setup(other.get());
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // The keycode of "1" (keysym 0x31), grabbed with every modifier combination.
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        other.get(), xcb_get_keyboard_mapping(other.get(), setup->min_keycode, count), nullptr);
    ASSERT_NE(mapping, nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t one = 0;
    for (int i = 0; i < count * mapping->keysyms_per_keycode && !one; ++i) {
        if (syms[i] == 0x31)
            one = static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    std::free(mapping);
    ASSERT_NE(one, 0);
    xcb_generic_error_t* error = xcb_request_check(
        other.get(), xcb_grab_key_checked(other.get(), 1, root, XCB_MOD_MASK_ANY, one,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    const auto refused = ctl({"shortcut", "Desk", "cmd+shift+1"});
    EXPECT_EQ(refused.exitCode, 5) << describe(refused);
    EXPECT_EQ(refused.out, "") << "said once, on stderr";
    EXPECT_NE(refused.err.find("ほかのプログラムが使っている"), std::string::npos);

    const auto saved = ctl({"save", "Desk", "--overwrite"});
    EXPECT_EQ(saved.exitCode, 0);
    EXPECT_EQ(saved.out, "Desk: 1ウィンドウを保存\nショートカット登録失敗: Desk\n");

    other.reset(); // the other client ends; its grab goes with it
    const auto free = ctl({"shortcut", "Desk", "cmd+shift+1"});
    EXPECT_EQ(free.exitCode, 0) << describe(free);
    EXPECT_EQ(free.out, "");
}

// Any X client can put escape sequences and line breaks into its title.
TEST_F(VantrelctlEndToEnd, TitlesReachTheTerminalEscaped)
{
    const std::string title = "notes\x1b]0;owned\x07\x1b[2J\nfake\trow";
    window({.wmClass = "Hostile", .pid = 4301, .title = title, .frame = {100, 100, 400, 300}});

    const auto listed = ctl({"windows"});
    ASSERT_EQ(listed.exitCode, 0) << describe(listed);
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('\x07'), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\tnotes\\e]0;owned\\x07\\e[2J\\nfake\\trow\n"), std::string::npos) << listed.out;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << "one row per window";
    // JSON is exact.
    EXPECT_EQ(Json::parse(ctl({"windows", "--json"}).out)[0]["title"], title);

    ASSERT_EQ(ctl({"save", "Desk"}).exitCode, 0);
    const auto preview = ctl({"preview", "Desk"});
    EXPECT_EQ(preview.out.find('\x1b'), std::string::npos) << preview.out;
    EXPECT_NE(preview.out.find("notes\\e]0;owned"), std::string::npos) << preview.out;
}

// Output that does not arrive is an error, not a success: a backup cut short by a full disk must
// not pass for a whole one.
TEST_F(VantrelctlEndToEnd, LostOutputExitsNonZero)
{
    window({.wmClass = "Editor", .pid = 4701, .title = "doc", .frame = {100, 100, 500, 400}});
    ASSERT_EQ(ctl({"save", "Desk"}).exitCode, 0);
    const std::map<std::string, std::string> variables{
        {"HOME", home_.string()},
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
        {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
        // The English sentences: the catalogue is loaded even when the output goes nowhere.
        {"LANG", "en_US.UTF-8"},
        {"LANGUAGE", ""},
        {"VANTRELCTL", VANTRELCTL_PATH},
    };
    struct Case {
        std::string command;
        int exitCode;
        std::string err; // contained; empty: stderr must be empty
    };
    const Case cases[] = {
        {"\"$VANTRELCTL\" list --json > /dev/full", 1, "the output could not be written (No space left on device)"},
        {"\"$VANTRELCTL\" windows > /dev/full", 1, "the output could not be written (No space left on device)"},
        {"\"$VANTRELCTL\" windows >&-", 1, "the output could not be written (standard output is closed)"},
        {"\"$VANTRELCTL\" list >&-", 1, "the output could not be written (standard output is closed)"},
        // Nothing to print, nothing lost; and an error keeps its own status.
        {"\"$VANTRELCTL\" shortcut Desk --clear >&-", 0, ""},
        {"\"$VANTRELCTL\" apply Nope > /dev/full", 4, "no layout is named"},
        {"\"$VANTRELCTL\" list --json > /dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto result = runProcess({"sh", "-c", c.command}, withVariables(desktop->environment(), variables));
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        if (c.err.empty())
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    EXPECT_NE(readFile(storeFile()).find("\"Desk\""), std::string::npos) << "closed output wrote into the file";
}

// Whatever stands at the workspace file's place, vantrelctl neither hangs nor replaces it, and says
// what it is.
TEST_F(VantrelctlEndToEnd, WorkspaceFileThatIsNoRegularFileIsNamedAndLeftAlone)
{
    const fs::path file = storeFile();
    fs::create_directories(file.parent_path());
    // A bounded run: a FIFO opened the ordinary way would wait for a writer forever.
    const auto bounded = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"timeout", "20"});
        args.insert(args.begin() + 2, VANTRELCTL_PATH);
        std::map<std::string, std::string> variables{
            {"HOME", home_.string()},         {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()}, {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
            {"LANG", "en_US.UTF-8"},          {"LANGUAGE", ""},
        };
        return runProcess(args, withVariables(desktop->environment(), variables));
    };
    const auto socketAt = [](const fs::path& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return fd;
    };
    struct Case {
        std::string what;
        std::function<void()> make;
        std::string said;
    };
    int socketFd = -1;
    const std::vector<Case> cases{
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is a FIFO (named pipe), not a regular file"},
        {"folder", [&] { fs::create_directory(file); }, "is a directory"},
        {"socket", [&] { socketFd = socketAt(file); }, "is a socket, not a regular file"},
    };
    window({.wmClass = "Editor", .pid = 4501, .title = "doc", .frame = {100, 100, 500, 400}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto type = fs::symlink_status(file).type();
        for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"save", "Desk"}}) {
            SCOPED_TRACE(args.front());
            const auto result = bounded(args);
            EXPECT_EQ(result.exitCode, 1) << describe(result);
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find(file.string() + " " + c.said), std::string::npos) << result.err;
            EXPECT_EQ(fs::symlink_status(file).type(), type) << "replaced";
        }
        if (socketFd >= 0)
            ::close(socketFd);
        fs::remove(file);
    }
}

// A file the user may not read: named as such, never set aside or replaced. Run as another user
// when the tests run as root, who may read anything.
TEST_F(VantrelctlEndToEnd, WorkspaceFileWithoutPermissionIsNamedAndLeftAlone)
{
    const fs::path file = storeFile();
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[]\n";
    fs::permissions(file, fs::perms::none);
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const auto& entry : fs::recursive_directory_iterator(home_))
            ::chown(entry.path().c_str(), 65534, 65534);
        ::chown(home_.c_str(), 65534, 65534);
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"delete", "Desk"}}) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> command = prefix;
        command.push_back(VANTRELCTL_PATH);
        command.insert(command.end(), args.begin(), args.end());
        const auto result = runProcess(command, withVariables(desktop->environment(), {
            {"HOME", home_.string()}, {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()}, {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
            {"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}}));
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_NE(result.err.find(file.string() + " cannot be read: permission denied"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("not a valid layout list"), std::string::npos) << result.err;
    }
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(readFile(file), "[]\n");
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
}

// A dotfile manager keeps the file as a link into its own folder: every write goes through the link
// to the file it names, and the link stays.
TEST_F(VantrelctlEndToEnd, SymlinkedWorkspaceFileStaysALink)
{
    const fs::path file = storeFile();
    fs::create_directories(file.parent_path());
    fs::create_directories(home_ / "dotfiles");
    std::ofstream(home_ / "dotfiles" / "workspaces.json") << "[]\n";
    fs::permissions(home_ / "dotfiles" / "workspaces.json", fs::perms(0600), fs::perm_options::replace);
    fs::create_symlink("../../dotfiles/workspaces.json", file);

    window({.wmClass = "Editor", .pid = 4601, .title = "doc", .frame = {100, 100, 500, 400}});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"save", "Desk"}, {"rename", "Desk", "Work"}, {"shortcut", "Work", "ctrl+alt+3"}}) {
        SCOPED_TRACE(args.front());
        const auto result = ctl(args);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
        EXPECT_EQ(fs::read_symlink(file), "../../dotfiles/workspaces.json");
    }
    const std::string text = readFile(home_ / "dotfiles" / "workspaces.json");
    EXPECT_NE(text.find("\"Work\""), std::string::npos) << text;
    EXPECT_EQ(fs::status(home_ / "dotfiles" / "workspaces.json").permissions(), fs::perms(0600));
    // Nothing left behind in either folder.
    std::vector<std::string> entries;
    for (const fs::path& folder : {file.parent_path(), home_ / "dotfiles"})
        for (const auto& entry : fs::directory_iterator(folder))
            entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".workspaces.json.lock", "workspaces.json", "workspaces.json"}));
}

} // namespace
} // namespace vantrel::testing
