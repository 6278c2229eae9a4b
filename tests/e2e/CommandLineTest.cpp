// The command logic of vantrelctl against the core's fakes: exit statuses, printed texts, the
// per-command desktop scope and the handling of an unreadable or unwritable workspace file.
#include "cli/CommandHost.h"
#include "cli/CommandLine.h"
#include "cli/TerminalText.h"
#include "core/records/WorkspaceJson.h"
#include "core/shortcuts/HotKeyManager.h"
#include "core/store/FileLock.h"
#include "tests/e2e/RunProcess.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/fakes/RecordingKeyGrabSystem.h"
#include "tests/fakes/ScriptedWindowBackend.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::readFile;
using core::DesktopScope;
using core::KeyCombo;
using core::Rect;

// Drives the vantrelctl command logic end to end against fake window, key-grab and main-queue
// systems, and checks exit statuses, printed texts, effects reported to the host and the workspace
// file's bytes. FakeHost implements CommandHost the way the tray application does: it builds the
// store and controller lazily, records every CommandEffect and holds launch requests until a test
// answers them. Each CommandLineTest gets its own temporary folder holding workspaces.json, plus
// two apps with one window each, so saved layouts always hold two windows unless a test adds more.
// Most tests first call saveTwoLayouts, which goes through the commands themselves and then clears
// the recorded effects. Commands run either synchronously through FakeHost::run or through
// runCommand with a reply callback for applies that finish later.
void writeFile(const fs::path& file, const std::string& text)
{
    // Binary mode keeps the bytes exactly as given, with no newline translation, and the temporary
    // stream is flushed and closed at the end of the statement, so the file is complete before the
    // caller reads it.
    std::ofstream(file, std::ios::binary) << text;
}

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vantrel-cli-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own mutable
        // buffer, and it creates a fresh folder that no other test shares.
        path = ::mkdtemp(pattern.data());
    }
    // Removes the folder with everything a test left in it: the workspace file, its lock and any
    // .unreadable copy.
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// The host as the tray app would build it, over the fakes.
class FakeHost : public CommandHost {
public:
    explicit FakeHost(fs::path storeFile)
        : storeFile(std::move(storeFile))
    {
    }

    // The store is created only on first use, so the help and version tests can check that
    // storeObject is still null.
    core::WorkspaceStore& store() override
    {
        if (!storeObject)
            storeObject = std::make_unique<core::WorkspaceStore>(storeFile);
        return *storeObject;
    }
    core::WorkspaceController& controller() override
    {
        if (!controllerObject) {
            // The lambdas ask for the scope, displays and on-screen windows on every call, so a
            // test that changes crossDesktop or displayList after the controller exists is still
            // seen.
            controllerObject = std::make_unique<core::WorkspaceController>(
                store(), backend, hotKeys, [this] { return scope(); }, core::PermissionState::ready,
                [this] { return displays(); }, [this] { return onScreenWindows(); });
        }
        return *controllerObject;
    }
    std::vector<core::LiveWindow> liveWindows() override { return backend.liveWindows(); }
    std::optional<std::vector<core::OnScreenWindow>> onScreenWindows() override
    {
        return backend.onScreenWindows();
    }
    std::vector<core::DisplayInfo> displays() override { return displayList; }
    bool crossDesktopSetting() const override { return crossDesktop; }
    // Every change or status a command reports is kept in order, so tests can count effects and
    // read their statusTexts.
    void changed(const CommandEffect& effect) override { effects.push_back(effect); }
    // Kept for the test to answer, as the tray application answers from its event loop.
    struct Launch {
        std::string workspace;
        std::int64_t movedAtOnce = 0;
        core::DesktopScope scope = core::DesktopScope::currentOnly;
        LaunchDone done;
    };
    // Only stores the request; nothing launches and no reply is sent until a test calls the stored
    // done callback.
    void launchMissing(const core::Workspace& workspace, std::int64_t movedAtOnce, core::DesktopScope scope,
                       LaunchDone done) override
    {
        launches.push_back({workspace.name, movedAtOnce, scope, std::move(done)});
    }

    // Synchronous form: it returns the finished result, which suits every command that does not
    // wait on moves or launches.
    CommandResult run(std::vector<std::string> args) { return runCommand(args, *this); }

    fs::path storeFile;
    fakes::ScriptedWindowBackend backend;
    fakes::RecordingKeyGrabSystem grabs;
    fakes::ManualMainQueue queue;
    // Grabs go to the recording fake, so a test can make a combination fail with grabs.refuse
    // before registering it.
    core::HotKeyManager hotKeys{grabs, queue};
    std::unique_ptr<core::WorkspaceStore> storeObject;
    std::unique_ptr<core::WorkspaceController> controllerObject;
    // A single main display, 1920x1080 at the origin, given as uuid, frame, isMain and name, the
    // same order the displays JSON shows.
    std::vector<core::DisplayInfo> displayList{{"MAIN", {0, 0, 1920, 1080}, true, "Built-in"}};
    bool crossDesktop = false;
    std::vector<CommandEffect> effects;
    std::vector<Launch> launches;
};

// Key code 18 stands for the digit 1; the listing shows this combination as Shift+Super+1 and the
// next as Super+1.
const KeyCombo cmdShift1{18, KeyCombo::cmd | KeyCombo::shift};
const KeyCombo cmd1{18, KeyCombo::cmd};

class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest()
        : file_(dir_.path / "workspaces.json")
        , host_(file_)
    {
        // Both windows stay where they are put here, so an apply right after a save finds them
        // already placed and moves none.
        auto& editor = host_.backend.addApp(100, "org.example.Editor", "Editor");
        editor.addWindow("notes.txt", {100, 100, 800, 600});
        auto& terminal = host_.backend.addApp(200, "org.example.Terminal", "Terminal");
        terminal.addWindow("shell", {1000, 200, 600, 400});
    }

    // Desk (Shift+Super+1) and Other (Super+1), saved through the commands themselves.
    void saveTwoLayouts()
    {
        ASSERT_EQ(host_.run({"save", "Desk"}).exitCode, 0);
        ASSERT_EQ(host_.run({"shortcut", "Desk", "cmd+shift+1"}).exitCode, 0);
        ASSERT_EQ(host_.run({"save", "Other"}).exitCode, 0);
        ASSERT_EQ(host_.run({"shortcut", "Other", "cmd+1"}).exitCode, 0);
        // Clearing keeps the setup's effects out of the tests' counts of what the host heard.
        host_.effects.clear();
    }

    TempDir dir_;
    fs::path file_;
    FakeHost host_;
};

TEST_F(CommandLineTest, ExitStatusesAndMessagesOfEveryOutcome)
{
    saveTwoLayouts();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // expected to be contained; empty: stdout must be empty
        std::string err; // expected to be contained; empty: stderr must be empty
    };
    // The cases run in order against one store, so later successful ones see what earlier ones
    // changed; the refusals come first. save desk clashing with Desk shows that duplicate names
    // are compared without case, while apply desk only suggests Desk. The full-width space counts
    // as blank, so that name is empty after trimming. shift+a is refused because a plain letter
    // would be taken from typing, while shift+f12 is accepted.
    const std::vector<Case> cases{
        {{}, 2, "", "コマンドが指定されていません"},
        {{"bogus"}, 2, "", "「bogus」というコマンドはありません"},
        {{"--bogus"}, 2, "", "「--bogus」というオプションはありません"},
        {{"save"}, 2, "", "引数が足りません"},
        {{"list", "--overwrite"}, 2, "", "コマンド list に「--overwrite」というオプションはありません"},
        {{"apply", "Desk", "extra"}, 2, "", "余分な引数「extra」"},
        {{"shortcut", "Desk", "cmd+escape"}, 2, "", "キーの組み合わせではありません"},
        {{"shortcut", "Desk", "shift"}, 2, "", "キーの組み合わせではありません"},
        {{"shortcut", "Desk", "cmd+1", "--clear"}, 2, "", "余分な引数"},
        {{"windows", "--all-desktops", "--current-desktop"}, 2, "", "一緒に指定できません"},
        {{"undo", "Desk"}, 2, "", "余分な引数「Desk」"},
        {{"undo"}, 9, "", "元に戻す適用はありません"},
        {{"save", "desk"}, 3, "", "「Desk」という名前の配置はすでにあります"},
        {{"save", " \u3000 "}, 4, "", "名前が空です"},
        {{"apply", "desk"}, 4, "", "「Desk」のことですか"},
        {{"preview", "Nope"}, 4, "", "という名前の配置はありません"},
        {{"rename", "Nope", "X"}, 4, "", "という名前の配置はありません"},
        {{"rename", "Desk", "  "}, 4, "", "新しい名前が空です"},
        {{"delete", "Nope"}, 4, "", "という名前の配置はありません"},
        {{"shortcut", "Nope", "cmd+2"}, 4, "", "という名前の配置はありません"},
        // An error is said once, on stderr; the panel's text of it is not printed beside it.
        {{"rename", "Desk", "other"}, 5, "", "「other」という名前の配置がすでにあります"},
        {{"shortcut", "Desk", "cmd+1"}, 5, "", "すでに「Other」のショートカットです"},
        {{"shortcut", "Desk", "shift+a"}, 2, "", "Shift+A にすると、そのキーがどこでも文字の入力に使えなくなります"},
        {{"shortcut", "Desk", "a"}, 2, "", "キーの組み合わせではありません"},
        {{"shortcut", "Desk", "shift+f12"}, 0, "", ""},
        {{"rename", "Desk", " Desk "}, 0, "", ""},
        {{"apply", "Desk"}, 0, "Desk: 0ウィンドウを移動（2ウィンドウは配置済み）\n", ""},
        {{"--", "apply", "Desk"}, 0, "Desk: 0ウィンドウを移動", ""},
        {{"auto-apply"}, 0, "Other: 0ウィンドウを移動", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& arg : c.args)
            joined += "[" + arg + "]";
        SCOPED_TRACE(joined);
        // Taken before each command so that any refused command can be shown to leave the file
        // byte for byte as it was.
        const std::string before = readFile(file_);
        const CommandResult result = host_.run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        }
        // Only refusals are checked this way; successful cases such as the rename and shortcut are
        // allowed to rewrite the file.
        if (c.exitCode != 0) {
            EXPECT_EQ(readFile(file_), before) << "a refused command changed the file";
        }
    }
}

// undo puts back what the last apply moved, once, and the host hears the status text as the
// panel shows it.
TEST_F(CommandLineTest, UndoPutsBackTheLastApplyOnce)
{
    saveTwoLayouts();
    // A reference into the fake backend, so the assertions below see the frame the apply and the
    // undo write.
    auto& notes = host_.backend.app(100)->window(0);
    // Moved off its saved frame so that the apply moves exactly one window, which is the count
    // undo reports.
    notes.frame = {5, 5, 300, 300};
    ASSERT_EQ(host_.run({"apply", "Desk"}).exitCode, 0);
    host_.effects.clear();
    const CommandResult undone = host_.run({"undo"});
    EXPECT_EQ(undone, (CommandResult{0, "Desk: 適用を元に戻しました（1ウィンドウ）\n", ""}));
    EXPECT_EQ(notes.frame, (Rect{5, 5, 300, 300}));
    ASSERT_EQ(host_.effects.size(), 1u);
    EXPECT_EQ(host_.effects[0].statusTexts, (std::vector<std::string>{"Desk: 適用を元に戻しました（1ウィンドウ）"}));
    // The undo has been used up, so a second one finds nothing to put back and exits 9, as in the
    // table's undo case.
    EXPECT_EQ(host_.run({"undo"}).exitCode, 9);
}

// An apply that leaves windows off their saved frames, or loses the display on the way, is not a
// success: the status line says what happened and the exit status is not 0.
TEST_F(CommandLineTest, ApplyThatCouldNotPlaceEveryWindowExitsNonZero)
{
    saveTwoLayouts();
    auto& held = host_.backend.app(200)->window(0);
    // A minimum width of 900 makes the saved width of 600 unreachable, so the window stays off its
    // saved frame after the apply.
    held.options.minWidth = 900;
    held.frame = {0, 0, 900, 400};

    const CommandResult notPlaced = host_.run({"apply", "Desk"});
    EXPECT_EQ(notPlaced.exitCode, ExitCode::notPlaced);
    // Said once, on stderr, like every failure.
    EXPECT_EQ(notPlaced.out, "");
    EXPECT_NE(notPlaced.err.find("「Desk」の1ウィンドウを保存した位置と大きさに置けませんでした"), std::string::npos) << notPlaced.err;

    // With the window system gone, the next apply is refused for the lost connection rather than
    // for placement, and exits with a different status.
    host_.backend.loseWindowSystem();
    const CommandResult lost = host_.run({"apply", "Desk"});
    EXPECT_EQ(lost.exitCode, ExitCode::noWindowSystem);
    EXPECT_EQ(lost.out, "");
    EXPECT_NE(lost.err.find("X のディスプレイとの接続が切れました"), std::string::npos) << lost.err;
}

// A layout added to the file a moment ago, before the host followed the change, is found: a name
// the host does not know sends it back to the file before the answer is no.
TEST_F(CommandLineTest, ALayoutJustAddedToTheFileIsFoundByName)
{
    saveTwoLayouts();
    {
        // A second store over the same file behaves like another process; it is destroyed at the
        // end of this block, before the host reads.
        core::WorkspaceStore other(file_);
        core::Workspace late = other.workspaces().front();
        late.name = "Late";
        // Without its shortcut the copy does not clash with Desk, whose shortcut it would
        // otherwise carry.
        late.hotKey.reset();
        other.save(late);
    }
    // The host still holds the two layouts it loaded during saveTwoLayouts; it has not reread the
    // file.
    ASSERT_EQ(host_.store().workspaces().size(), 2u) << "the host has not followed the file yet";

    for (const std::vector<std::string>& args : {std::vector<std::string>{"preview", "Late"},
                                                std::vector<std::string>{"apply", "Late"}}) {
        SCOPED_TRACE(args[0]);
        host_.effects.clear();
        const CommandResult result = host_.run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // After the first command the host has reread the file, so the count is 3 from then on.
        EXPECT_EQ(host_.store().workspaces().size(), 3u);
    }
    ASSERT_FALSE(host_.effects.empty());
    // The effects are cleared before each command, so the last one is the apply's: the preview
    // already reread the file, and the apply found nothing new.
    EXPECT_EQ(host_.effects.back().storeChanged, false) << "read once, by the first command";
    // A name that is in neither the memory nor the file is still refused with exit 4.
    EXPECT_EQ(host_.run({"apply", "Nope"}).exitCode, 4);
}

TEST_F(CommandLineTest, HelpForEveryCommandWithoutTouchingTheStore)
{
    // Each string literal is copied into its own std::string, which the concatenation in the rfind
    // check needs.
    for (const std::string command : {"list", "windows", "displays", "save", "apply", "auto-apply", "undo",
                                      "rename", "delete", "shortcut", "preview"}) {
        SCOPED_TRACE(command);
        const CommandResult result = host_.run({command, "--help"});
        EXPECT_EQ(result.exitCode, 0);
        // rfind with a start of 0 succeeds only at the beginning, so this requires the usage text
        // to start the output.
        EXPECT_EQ(result.out.rfind("Usage: vantrelctl " + command, 0), 0u) << result.out;
        // needsNoHost decides from the arguments alone, which lets the real program answer help
        // without reaching a host.
        EXPECT_TRUE(needsNoHost({command, "-h"}));
    }
    EXPECT_EQ(host_.run({"--help"}).exitCode, 0);
    EXPECT_FALSE(needsNoHost({"list"}));
    EXPECT_FALSE(host_.storeObject) << "help must not load the store";
}

TEST_F(CommandLineTest, VersionWithoutTouchingTheStore)
{
    const CommandResult version = host_.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // VANTREL_VERSION is defined by the build and pasted in through string literal concatenation.
    EXPECT_EQ(version.out, "vantrelctl " VANTREL_VERSION "\n");
    EXPECT_TRUE(needsNoHost({"--version"}));
    // The version belongs to the program, not to a command.
    EXPECT_EQ(host_.run({"list", "--version"}).exitCode, ExitCode::usage);
    EXPECT_FALSE(host_.storeObject) << "the version must not load the store";
}

TEST_F(CommandLineTest, WithoutWindowManagerWindowCommandsExitSix)
{
    host_.run({"save", "Desk"});
    // Both the controller and the backend are told that window access is missing, so commands see
    // the same state through either path.
    host_.controller().setPermission(core::PermissionState::needsAccessibility);
    host_.backend.setPermission(core::PermissionState::needsAccessibility);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"save", "New"}, {"save", "Desk", "--overwrite"}, {"apply", "Desk"},
          {"windows"}, {"auto-apply"}, {"undo"}}) {
        SCOPED_TRACE(args.front());
        const CommandResult result = host_.run(args);
        EXPECT_EQ(result.exitCode, 6);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("EWMH"), std::string::npos);
        // The first newline being the last character means the error is one line, printed once.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "said once: " << result.err;
    }
    // The refused save of New wrote nothing, so only Desk remains.
    ASSERT_EQ(host_.store().workspaces().size(), 1u);
    // Store-only commands still work.
    EXPECT_EQ(host_.run({"rename", "Desk", "Work"}).exitCode, 0);
    // A listing line is the name, the window count and the shortcut text, or a dash when there is
    // none, separated by tabs.
    EXPECT_EQ(host_.run({"list"}).out, "Work\t2\t-\n");
}

TEST_F(CommandLineTest, SavePrintsTheRefusedShortcutsAfterItsStatus)
{
    saveTwoLayouts();
    // Desk's combination is refused before a save of a different layout, so the save reports a
    // failed shortcut that belongs to Desk, not to New.
    host_.grabs.refuse(cmdShift1);
    const CommandResult result = host_.run({"save", "New"});
    EXPECT_EQ(result.exitCode, 0);
    // The status comes first and the refused shortcuts follow, one per line, in both the printed
    // text and the panel's statusTexts.
    EXPECT_EQ(result.out, "New: 2ウィンドウを保存\nショートカット登録失敗: Desk\n");
    ASSERT_EQ(host_.effects.size(), 1u);
    EXPECT_TRUE(host_.effects[0].storeChanged);
    EXPECT_EQ(host_.effects[0].statusTexts,
              (std::vector<std::string>{"New: 2ウィンドウを保存", "ショートカット登録失敗: Desk"}));
}

TEST_F(CommandLineTest, ShortcutHeldByAnotherProgramIsStoredButExitsFive)
{
    host_.run({"save", "Desk"});
    host_.grabs.refuse(cmdShift1);
    const CommandResult result = host_.run({"shortcut", "Desk", "cmd+shift+1"});
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(host_.effects.back().statusTexts, std::vector<std::string>{"ショートカット登録失敗: Desk"})
        << "the panel still hears it";
    EXPECT_NE(result.err.find("ほかのプログラムが使っている"), std::string::npos);
    // The refused shortcut is still stored on the layout; only the grab failed, which is why the
    // exit status is 5 and not a refusal.
    EXPECT_EQ(host_.store().workspaces().at(0).hotKey, cmdShift1);

    const CommandResult cleared = host_.run({"shortcut", "Desk", "--clear"});
    EXPECT_EQ(cleared.exitCode, 0);
    EXPECT_EQ(cleared.out, "");
    // --clear removes the stored shortcut and exits 0 with nothing printed.
    EXPECT_FALSE(host_.store().workspaces().at(0).hotKey);
}

TEST_F(CommandLineTest, ScopeOptionOverridesTheSettingForOneCommandOnly)
{
    // A third window on another desktop: only an across-desktops save takes it in.
    host_.backend.app(100)->addWindow("elsewhere", {300, 300, 500, 400}, {.desktop = 1});
    struct Case {
        bool setting;
        std::vector<std::string> options;
        int windows;
    };
    const std::vector<Case> cases{
        {false, {}, 2},
        {false, {"--all-desktops"}, 3},
        {true, {}, 3},
        {true, {"--current-desktop"}, 2},
    };
    // n numbers the traces and also names the layouts L0 to L3, so no save is refused as a
    // duplicate.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        host_.crossDesktop = c.setting;
        std::vector<std::string> args{"save", "L" + std::to_string(n++)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandResult result = host_.run(args);
        // For example, with the setting on and --current-desktop given, L3 saves 2 windows: the
        // option wins for this command.
        EXPECT_EQ(result.out, args[1] + ": " + std::to_string(c.windows) + "ウィンドウを保存\n");
        // The override must be gone once the command returns; otherwise the next command would
        // inherit its scope.
        EXPECT_FALSE(host_.scopeOverride()) << "the override must end with the command";

        std::vector<std::string> listing{"windows"};
        listing.insert(listing.end(), c.options.begin(), c.options.end());
        const std::string windows = host_.run(listing).out;
        // windows prints one line per window, so counting newlines counts the windows in the scope
        // the option chose.
        EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), c.windows) << windows;
    }
}

// The tray application never waits for the window manager: an apply answers once the moves are
// done, with their real count, and other commands are answered meanwhile.
TEST_F(CommandLineTest, AnApplyThatFinishesLaterAnswersWithItsRealCountAndKeepsItsScope)
{
    saveTwoLayouts();
    host_.backend.app(100)->window(0).frame = {5, 5, 300, 300};
    // The Terminal window is moved to desktop 1, so an apply limited to the current desktop leaves
    // it alone.
    host_.backend.app(200)->window(0).desktop = 1; // only an across-desktops apply brings it back
    host_.backend.app(200)->window(0).frame = {20, 20, 600, 400};
    // With deferred moves the backend holds every move until completeMoves is called, so no apply
    // can answer before that.
    host_.backend.setDeferredMoves(true);
    std::vector<CommandResult> replies;
    const auto record = [&](const CommandResult& r) { replies.push_back(r); };

    // The callback form answers through record once the apply has finished, not when runCommand
    // returns.
    runCommand({"apply", "Desk"}, host_, record);
    // Queued behind the first; it starts after this command's scope override has ended.
    runCommand({"apply", "Other", "--all-desktops"}, host_, record);
    EXPECT_TRUE(replies.empty()) << "no answer before the window manager is done";
    // The first apply's scope override has already ended even though its moves are still pending.
    EXPECT_FALSE(host_.scopeOverride());
    const CommandResult list = host_.run({"list"});
    EXPECT_EQ(list.exitCode, 0) << "answered while the applies wait";

    // Each call finishes one batch of moves; the first completes only Desk's, so exactly one reply
    // has arrived.
    ASSERT_TRUE(host_.backend.completeMoves());
    ASSERT_EQ(replies.size(), 1u);
    // Desk moves Editor back from {5, 5} and reports the Terminal window on the other desktop as
    // left where it is.
    EXPECT_EQ(replies[0], (CommandResult{0, "Desk: 1ウィンドウを移動、ほかのデスクトップの1ウィンドウはそのまま\n", ""}));
    // Draining every remaining batch lets the queued Other apply run and finish.
    while (host_.backend.completeMoves()) {
    }
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], (CommandResult{0, "Other: 1ウィンドウを移動（1ウィンドウは配置済み）\n", ""}));
    // Only the across-desktops apply brought the Terminal window back to its saved frame from
    // desktop 1.
    EXPECT_EQ(host_.backend.app(200)->window(0).frame, (core::Rect{1000, 200, 600, 400}));
    // One effect per apply; the list answered in between reported none.
    ASSERT_EQ(host_.effects.size(), 2u);
    EXPECT_EQ(host_.effects[1].statusTexts, std::vector<std::string>{"Other: 1ウィンドウを移動（1ウィンドウは配置済み）"});
}

TEST_F(CommandLineTest, ApplyWithLaunchingAnswersWithTheLaunchOutcomeOnceItIsKnown)
{
    saveTwoLayouts();
    std::vector<CommandResult> replies;
    // The scope option travels with the launch request, which the assertion on launches[0].scope
    // checks.
    runCommand({"apply", "Desk", "--launch", "--all-desktops"}, host_,
               [&](const CommandResult& r) { replies.push_back(r); });
    ASSERT_EQ(host_.launches.size(), 1u);
    EXPECT_EQ(host_.launches[0].workspace, "Desk");
    EXPECT_EQ(host_.launches[0].scope, core::DesktopScope::acrossDesktops);
    EXPECT_TRUE(replies.empty()) << "waits for the started applications";

    // Answers as the tray application would once the started applications have settled; the
    // reply's counts are those of this outcome.
    host_.launches[0].done(core::LaunchOutcome{"Desk", 0, 1, 2, 0, {"org.example.Gone"}, {}});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].out, "Desk: 0ウィンドウを移動、1個のアプリを起動、2ウィンドウを配置、起動方法が見つからないアプリ: "
                              "org.example.Gone\n");
    // The application with no way to start it is named on stderr as well as in the status line.
    EXPECT_NE(replies[0].err.find("org.example.Gone"), std::string::npos) << replies[0].err;

    // A host that cannot start applications answers with the plain apply.
    replies.clear();
    runCommand({"apply", "Other", "--launch"}, host_, [&](const CommandResult& r) { replies.push_back(r); });
    // nullopt means the host could not start applications, so the reply is the plain apply's text.
    host_.launches.back().done(std::nullopt);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].out, "Other: 0ウィンドウを移動（2ウィンドウは配置済み）\n");
}

TEST_F(CommandLineTest, JsonListingsReadLikeTheWorkspaceFile)
{
    saveTwoLayouts();
    const CommandResult list = host_.run({"list", "--json"});
    EXPECT_EQ(list.exitCode, 0);
    // The file's form, each shortcut with its text beside the codes.
    auto listed = nlohmann::json::parse(list.out);
    // The listing adds the shortcut's display text beside its codes; with that text removed, the
    // JSON must match the file exactly.
    EXPECT_EQ(listed[0]["hotKey"]["text"], "Shift+Super+1");
    EXPECT_EQ(listed[1]["hotKey"]["text"], "Super+1");
    listed[0]["hotKey"].erase("text");
    listed[1]["hotKey"].erase("text");
    EXPECT_EQ(listed, nlohmann::json::parse(readFile(file_)));
    // Decoding both texts shows that the added text field does not change the workspaces they
    // describe.
    EXPECT_EQ(core::WorkspaceJson::decode(list.out), core::WorkspaceJson::decode(readFile(file_)));
    EXPECT_EQ(host_.run({"list"}).out, "Desk\t2\tShift+Super+1\nOther\t2\tSuper+1\n");

    const auto windows = nlohmann::json::parse(host_.run({"windows", "--json"}).out);
    ASSERT_EQ(windows.size(), 2u);
    // Frames are written as [[x, y], [width, height]], and the id joins the app's number 100 with
    // the window's index 0.
    EXPECT_EQ(windows[0],
              nlohmann::json::parse(R"({"appName":"Editor","bundleID":"org.example.Editor",
                                        "frame":[[100,100],[800,600]],"id":"100:0","title":"notes.txt"})"));

    const auto displays = nlohmann::json::parse(host_.run({"displays", "--json"}).out);
    EXPECT_EQ(displays, nlohmann::json::parse(R"([{"frame":[[0,0],[1920,1080]],"isMain":true,
                                                   "name":"Built-in","uuid":"MAIN"}])"));

    // A window of a display that is gone lands on the main display in the preview.
    host_.displayList = {{"SIDE", {-1280, 0, 1280, 1024}, true, "Side"}};
    const auto preview = nlohmann::json::parse(host_.run({"preview", "Desk", "--json"}).out);
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0]["uuid"], "SIDE");
    // 1280 / 1024 = 1.25.
    EXPECT_EQ(preview[0]["aspectRatio"], 1.25);
    EXPECT_EQ(preview[0]["windows"].size(), 2u);
    // The Editor's saved x of 100 is divided by SIDE's width: 100 / 1280.
    EXPECT_EQ(preview[0]["windows"][0]["normalizedFrame"][0][0], 100.0 / 1280);
    // Editor: 100/1280 = 0.078, 100/1024 = 0.098, 800/1280 = 0.625, 600/1024 = 0.586. Terminal:
    // saved at x 1000 and 600 wide it would end at 1600, past 1280; 0.531 is 680/1280, which puts
    // its right edge on the display's edge, and y is 200/1024 = 0.195.
    EXPECT_EQ(host_.run({"preview", "Desk"}).out,
              "SIDE\taspect ratio 1.25\tmain\tSide\n"
              "  x 0.078 y 0.098 width 0.625 height 0.586\tEditor\tnotes.txt\n"
              "  x 0.531 y 0.195 width 0.469 height 0.391\tTerminal\tshell\n"
              "MAIN\tnot connected\n");
    // The display that is gone is still listed, as not connected and with its windows moved to the
    // main display.
    EXPECT_EQ(preview[1], nlohmann::json::parse(R"({"aspectRatio":1.6,"isConnected":false,
                                                    "isMain":false,"name":"","uuid":"MAIN",
                                                    "windows":[]})"));
}

TEST_F(CommandLineTest, UnreadableFileIsReportedAndKept)
{
    // Valid JSON but not a workspace list, so every reading command must refuse it rather than
    // treat it as empty.
    const std::string broken = "[{\"name\": \"Desk\"}]\n"; // a workspace without its members
    writeFile(file_, broken);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"list", "--json"}, {"apply", "Desk"}, {"preview", "Desk"},
          {"rename", "Desk", "Work"}, {"delete", "Desk"}, {"shortcut", "Desk", "cmd+2"}, {"auto-apply"}}) {
        SCOPED_TRACE(args.front());
        const CommandResult result = host_.run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(file_.string() + " は配置のリストとして読めません。ファイルはそのままにしてあります。"),
                  std::string::npos)
            << result.err;
        // The unreadable text stays in place after every command, including the ones that would
        // change it.
        EXPECT_EQ(readFile(file_), broken);
    }
    // Refusals report nothing to the host.
    EXPECT_TRUE(host_.effects.empty());

    // A save starts a new list and keeps the unreadable text beside it.
    const CommandResult saved = host_.run({"save", "Desk"});
    EXPECT_EQ(saved.exitCode, 0);
    EXPECT_EQ(saved.out, "Desk: 2ウィンドウを保存\n");
    // The save moves the old text aside to workspaces.json.unreadable and names that path on
    // stderr while still exiting 0.
    EXPECT_NE(saved.err.find((dir_.path / "workspaces.json.unreadable").string() + " として残し"),
              std::string::npos)
        << saved.err;
    EXPECT_EQ(readFile(dir_.path / "workspaces.json.unreadable"), broken);
    // The file now holds exactly the new list as the encoder writes it.
    EXPECT_EQ(readFile(file_), *core::WorkspaceJson::encode(host_.store().workspaces()));
}

TEST_F(CommandLineTest, ChangeThatCannotBeWrittenIsReportedAsWhatItIs)
{
    // No folder for the file (nor for its lock).
    FakeHost orphan(dir_.path / "missing-folder" / "workspaces.json");
    orphan.backend.addApp(100, "org.example.Editor", "Editor").addWindow("a", {0, 0, 100, 100});
    CommandResult result = orphan.run({"save", "Desk"});
    EXPECT_EQ(result.exitCode, 1);
    // Nothing is printed on stdout, so no status claims that the layout was saved.
    EXPECT_EQ(result.out, "") << "no status says it was saved";
    EXPECT_NE(result.err.find("を使えませんでした（No such file or directory）。変更は保存されませんでした"),
              std::string::npos)
        << result.err;
    // The save that could not be written is taken back from the in-memory store, so memory and
    // file agree.
    EXPECT_TRUE(orphan.store().workspaces().empty()) << "undone in memory";
    ASSERT_EQ(orphan.effects.size(), 1u);
    // The panel hears a short failure status instead of the save status.
    EXPECT_EQ(orphan.effects[0].statusTexts, std::vector<std::string>{"変更を保存できませんでした"});

    // Another writer holds the lock: a race, not a disk problem.
    saveTwoLayouts();
    const std::string before = readFile(file_);
    // With zero patience the store gives up on a held lock at once instead of waiting.
    host_.store().setLockPatience(std::chrono::milliseconds(0));
    // lockFileFor gives the same lock path the store uses; held keeps that lock for the rest of
    // the test.
    const auto held = core::FileLock::acquire(core::WorkspaceStore::lockFileFor(file_), std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"save", "New"}, {"rename", "Desk", "Work"}, {"delete", "Desk"},
          {"shortcut", "Other", "--clear"}}) {
        SCOPED_TRACE(args.front());
        result = host_.run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("ほかのプログラムが配置ファイル"), std::string::npos) << result.err;
        // A lock held by another writer is reported as that, not as a file that cannot be written.
        EXPECT_EQ(result.err.find("書き込めません"), std::string::npos) << result.err;
        EXPECT_EQ(readFile(file_), before);
        // The list still matches the file, so none of the refused changes remains in memory.
        EXPECT_EQ(core::WorkspaceJson::decode(host_.run({"list", "--json"}).out), core::WorkspaceJson::decode(before));
    }
}

// One limit for names wherever they come from, counted in characters, so that every saved name
// can also be renamed and deleted through the running application.
TEST_F(CommandLineTest, NamesLongerThanTheLimitAreRefusedEverywhere)
{
    // A name exactly at the limit in characters, though three times as long in bytes.
    std::string longest;
    for (std::size_t i = 0; i < core::WorkspaceStore::maxNameLength; ++i)
        longest += "配"; // three bytes each
    const std::string tooLong = longest + "x";
    // 70 KiB of ASCII, far past the limit, checks that the refusal also holds for very large
    // arguments.
    const std::string huge(70 * 1024, 'n');

    ASSERT_EQ(host_.run({"save", longest}).exitCode, 0);
    ASSERT_EQ(host_.run({"save", "Desk"}).exitCode, 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"save", tooLong}, {"save", huge},
                                                 {"rename", "Desk", tooLong}, {"rename", "Desk", huge}}) {
        // The size in the trace tells the cases apart without printing the whole argument.
        SCOPED_TRACE(args.front() + " " + std::to_string(args.back().size()));
        const CommandResult result = host_.run(args);
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("256文字を超えています"), std::string::npos) << result.err;
    }
    // The listing escapes names for the terminal; this name has no control characters, so only the
    // call is shared with the output.
    EXPECT_EQ(host_.run({"list"}).out, TerminalText::escaped(longest) + "\t2\t-\nDesk\t2\t-\n");
    // What was saved can be renamed and deleted; the store refuses a long name from any caller.
    EXPECT_EQ(host_.run({"rename", longest, "Short"}).exitCode, 0);
    core::Workspace overlong;
    overlong.name = tooLong;
    // Goes to the store directly, without the command layer, to show that the store itself refuses
    // the name.
    host_.store().save(overlong);
    EXPECT_EQ(host_.store().lastWriteError(), core::WorkspaceStore::WriteError::nameTooLong);
    // Still Short and Desk; nothing was added.
    EXPECT_EQ(host_.store().workspaces().size(), 2u);
}

// Window titles are whatever an X client sets; names are whatever a script saved.
TEST_F(CommandLineTest, ControlCharactersNeverReachTheTerminal)
{
    // A title mixing terminal escape sequences, BEL, a newline, a tab, a carriage return, a
    // two-byte C1 control, DEL and one invalid byte.
    const std::string hostile = "doc\x1b]0;owned\x07\nfake\t1\r\xc2\x9b" "2J\x7f end\xff";
    // The same title as the terminal should show it: controls written as visible escapes and the
    // invalid byte as U+FFFD.
    const std::string shown = "doc\\e]0;owned\\x07\\nfake\\t1\\r\\u009b2J\\x7f end\xEF\xBF\xBD";
    // The app's id ends in a newline and its name holds an escape sequence, so both fields need
    // escaping in listings too.
    host_.backend.addApp(300, "org.example.Evil\n", "Evil\x1b[2J").addWindow(hostile, {0, 0, 100, 100});

    const CommandResult windows = host_.run({"windows"});
    EXPECT_NE(windows.out.find("\torg.example.Evil\\n\t0,0 100x100\t" + shown + "\n"), std::string::npos)
        << windows.out;
    // Three windows give three lines; the title's embedded newline is escaped and does not start a
    // fourth.
    EXPECT_EQ(std::count(windows.out.begin(), windows.out.end(), '\n'), 3) << "one line per window";
    EXPECT_EQ(windows.out.find('\x1b'), std::string::npos);
    // JSON stays exact: its own escapes carry every character.
    const auto json = nlohmann::json::parse(host_.run({"windows", "--json"}).out);
    // JSON keeps every control character through its own escapes; only the invalid byte becomes
    // U+FFFD.
    EXPECT_EQ(json[2]["title"], "doc\x1b]0;owned\x07\nfake\t1\r\xc2\x9b" "2J\x7f end\xEF\xBF\xBD");

    ASSERT_EQ(host_.run({"save", "Evil\x1b[31m"}).exitCode, 0);
    // The saved name is escaped in the listing; the window count of 3 includes the hostile window.
    EXPECT_EQ(host_.run({"list"}).out, "Evil\\e[31m\t3\t-\n");
    const CommandResult preview = host_.run({"preview", "Evil\x1b[31m"});
    EXPECT_NE(preview.out.find("\tEvil\\e[2J\t" + shown + "\n"), std::string::npos) << preview.out;
    const CommandResult saved = host_.run({"save", "Evil\x1b[31m", "--overwrite"});
    EXPECT_EQ(saved.out, "Evil\\e[31m: 3ウィンドウを保存\n");
    // Only terminal output is escaped; the panel gets the name as it was given.
    EXPECT_EQ(host_.effects.back().statusTexts, std::vector<std::string>{"Evil\x1b[31m: 3ウィンドウを保存"})
        << "the panel shows the name itself";
    const CommandResult missing = host_.run({"apply", "x\x1b[2J"});
    // Even the name echoed back in an error is escaped.
    EXPECT_NE(missing.err.find("「x\\e[2J」"), std::string::npos) << missing.err;
}

TEST(TerminalText, EscapesControlCharactersOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"日本語 ウィンドウ 😀", "日本語 ウィンドウ 😀"},
        {"\x1b[2J", "\\e[2J"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bell\x07", "bell\\x07"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},
        {"\xc2\x85", "\\u0085"},
        {"bad \xff\xfe end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
        {"cut \xe3\x81", "cut \xEF\xBF\xBD"},
        {"zero width joiner \xe2\x80\x8d and line separator \xe2\x80\xa8", "zero width joiner \xe2\x80\x8d and line separator \xe2\x80\xa8"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(TerminalText::escaped(text), expected);
    }
}

TEST_F(CommandLineTest, HostHearsOfChangesAndStatusesOnly)
{
    host_.run({"list"});
    host_.run({"windows"});
    host_.run({"apply", "Nope"});
    // Reading, listing and a refused apply report nothing to the host.
    EXPECT_TRUE(host_.effects.empty());

    host_.run({"save", "Desk"});
    host_.run({"rename", "Desk", " Work "});
    host_.run({"delete", "Work"});
    ASSERT_EQ(host_.effects.size(), 3u);
    // The rename's status uses the trimmed new name.
    EXPECT_EQ(host_.effects[1].statusTexts, std::vector<std::string>{"「Desk」を「Work」に変更しました"});
    EXPECT_TRUE(host_.effects[2].storeChanged);
    // A delete reports a store change with no status text.
    EXPECT_TRUE(host_.effects[2].statusTexts.empty());
    EXPECT_TRUE(host_.store().workspaces().empty());
}

} // namespace
} // namespace vantrel::cli
