/*
 * Tests for WorkspaceController, run against a scripted window backend and a recording hot-key
 * registrar so that every backend call, window frame and shortcut registration can be checked.
 * Each test gets a fresh store file in its own temporary directory and a controller that is built
 * lazily on first use, so a test can first change the permission state, the display list or the
 * desktop scope the controller will see. The scripted backend can hold moves back until
 * completeMoves() is called, which lets the tests watch the asynchronous apply and undo paths,
 * their queueing and what happens when the window system is lost midway. Saving, overwriting,
 * applying, undoing, automatic apply after a display change, and shortcut assignment with
 * conflicts, refusals and a second writer of the same file are each covered here.
 */
#include "core/engine/WorkspaceController.h"

#include "tests/fakes/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace vantrel::core {
namespace {
using fakes::ScriptedWindowBackend;


using RenameResult = WorkspaceStore::RenameResult;

// Records every registration and refuses the names it is told to.
class RecordingHotKeys : public HotKeyRegistering {
public:
    // Records the bindings and then returns, in the order the bindings are iterated, the names
    // that refusedNames lists; these stand for shortcuts the system would not take.
    std::vector<std::string> registerBindings(const HotKeyBindings& bindings) override
    {
        registrations.push_back(bindings);
        std::vector<std::string> refused;
        for (const auto& [name, combo] : bindings)
            if (refusedNames.count(name))
                refused.push_back(name);
        return refused;
    }
    // Recorded as an empty set, so a test that checks registrations.back().empty() passes whether
    // the controller unregistered everything or registered an empty set.
    void unregisterAll() override { registrations.push_back({}); }

    // Every set of bindings passed in, oldest first; its size shows how many times shortcuts were
    // renewed.
    std::vector<HotKeyBindings> registrations;
    // Names to report back as refused; empty by default, so every binding is accepted.
    std::set<std::string> refusedNames;
};

// MAIN spans x 0 to 1920 and is the main display; SIDE starts at x 1920, directly to its right, so
// a window at x 2000 falls on SIDE.
const DisplayInfo mainDisplay{"MAIN", {0, 0, 1920, 1080}, true, "Built-in"};
const DisplayInfo sideDisplay{"SIDE", {1920, 0, 1280, 1024}, false, "Side"};
// Key code 18 with the cmd and shift modifiers combined; used as the shortcut that tests assign,
// compare and see conflict.
const KeyCombo cmdShift1{18, KeyCombo::cmd | KeyCombo::shift};

class WorkspaceControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep each run's directory apart; remove_all first clears
        // whatever an earlier run of the same test left behind.
        dir_ = std::filesystem::temp_directory_path()
            / ("vantrel-controller-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Held in an optional so that a test can replace the store with a fresh one on the same
        // path.
        store_.emplace(dir_ / "workspaces.json");
        auto& editor = backend_.addApp(100, "org.example.Editor", "Editor");
        editor.addWindow("notes.txt", {10, 20, 800, 600});
        editor.addWindow("todo.txt", {2000, 50, 600, 400});
        backend_.addApp(200, "org.example.Term", "Terminal").addWindow("~", {100, 700, 640, 300});
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    WorkspaceController& controller()
    {
        // Built on first call, so values a test sets before that call, such as initialPermission_,
        // are the ones the controller starts with; the lambdas read scope_ and displays_ each time
        // they are called, so later changes to those are seen as well.
        if (!made_)
            made_.emplace(*store_, backend_, hotKeys_, [this] { return scope_; }, initialPermission_,
                         [this] { return displays_; }, backend_.onScreenProvider());
        return *made_;
    }

    // Temporary directory holding this test's workspaces.json; removed again in TearDown.
    std::filesystem::path dir_;
    std::optional<WorkspaceStore> store_;
    ScriptedWindowBackend backend_;
    RecordingHotKeys hotKeys_;
    // Desktop scope the controller sees through its lambda; changing it between calls changes
    // which windows an apply looks at.
    DesktopScope scope_ = DesktopScope::currentOnly;
    PermissionState initialPermission_ = PermissionState::ready;
    std::vector<DisplayInfo> displays_{mainDisplay, sideDisplay};
    // Optional so that a test can destroy the controller with reset() while moves are still
    // pending.
    std::optional<WorkspaceController> made_;
};

// The blank check comes before the permission check: even with accessibility missing, no backend
// call is made. A name of spaces, an ideographic space and a newline counts as blank.
TEST_F(WorkspaceControllerTest, RequestSaveOfABlankNameAsksNothing)
{
    initialPermission_ = PermissionState::needsAccessibility;
    EXPECT_EQ(controller().requestSave(" \u3000\n"), (SaveOutcome{SaveOutcome::EmptyName{}}));
    EXPECT_EQ(controller().save("\t"), (SaveOutcome{SaveOutcome::EmptyName{}}));
    EXPECT_TRUE(backend_.calls().empty());
    EXPECT_TRUE(store_->workspaces().empty());
}

TEST_F(WorkspaceControllerTest, SavesTheCurrentWindowsUnderTheTrimmedName)
{
    const auto outcome = controller().requestSave("  Desk ");
    EXPECT_EQ(outcome, (SaveOutcome{SaveOutcome::Saved{"Desk", 3}}));
    ASSERT_EQ(store_->workspaces().size(), 1u);
    const auto& saved = store_->workspaces()[0];
    EXPECT_EQ(saved.name, "Desk");
    EXPECT_EQ(saved.displaySignature, (std::vector<std::string>{"MAIN", "SIDE"}));
    EXPECT_EQ(saved.windows[1].displayUUID, "SIDE");
    EXPECT_EQ(saved.windows[1].relativeFrame, (Rect{80, 50, 600, 400}));
    EXPECT_EQ(hotKeys_.registrations.size(), 1u); // shortcuts renewed after the save
}

// requestSave finds "work" case-insensitively and answers with the stored spelling "Work" before
// doing anything with the backend. save is the confirmed path: it asks the backend again and
// succeeds once the backend reports ready, although the controller was told needsAccessibility.
TEST_F(WorkspaceControllerTest, ExistingNameAsksToOverwriteEvenWithoutPermission)
{
    controller().save("Work");
    ASSERT_TRUE((controller().assignHotKey(cmdShift1, "Work") == HotKeyOutcome{HotKeyOutcome::Assigned{}}));
    controller().setPermission(PermissionState::needsAccessibility);
    backend_.setPermission(PermissionState::needsAccessibility);
    backend_.clearCalls();

    EXPECT_EQ(controller().requestSave("work"), (SaveOutcome{SaveOutcome::NeedsOverwrite{"Work"}}));
    EXPECT_TRUE(backend_.calls().empty()); // neither asked nor captured

    backend_.setPermission(PermissionState::ready);
    EXPECT_EQ(controller().save("work"), (SaveOutcome{SaveOutcome::Saved{"Work", 3}}));
    ASSERT_EQ(store_->workspaces().size(), 1u);
    EXPECT_EQ(store_->workspaces()[0].name, "Work");
    EXPECT_EQ(store_->workspaces()[0].hotKey, cmdShift1); // the overwrite keeps the shortcut
}

// save asks the backend with the prompt shown and stops without storing anything; a later apply
// asks again and takes up the state it is told, so the controller's permission becomes ready.
TEST_F(WorkspaceControllerTest, MissingPermissionIsAskedForWithThePromptAndStopsTheSave)
{
    initialPermission_ = PermissionState::needsAccessibility;
    backend_.setPermission(PermissionState::needsAccessibility);

    EXPECT_EQ(controller().save("Desk"),
              (SaveOutcome{SaveOutcome::NeedsPermission{PermissionState::needsAccessibility}}));
    ASSERT_FALSE(backend_.calls().empty());
    const auto* asked = std::get_if<ScriptedWindowBackend::PermissionCall>(&backend_.calls()[0]);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->prompt);
    EXPECT_TRUE(store_->workspaces().empty());
    EXPECT_EQ(controller().permission(), PermissionState::needsAccessibility);

    backend_.setPermission(PermissionState::ready); // granted in the meantime
    EXPECT_EQ(controller().apply(Workspace{"Desk", {}, {}, {}}),
              (ApplyOutcome{ApplyOutcome::Applied{"Desk", 0}}));
    EXPECT_EQ(controller().permission(), PermissionState::ready);
}

// With no display known, no window can be placed on one, yet the save still stores a layout with
// no windows.
TEST_F(WorkspaceControllerTest, SaveWithNoQualifyingWindowStoresAnEmptyWorkspace)
{
    displays_.clear();
    EXPECT_EQ(controller().save("Nothing"), (SaveOutcome{SaveOutcome::Saved{"Nothing", 0}}));
    ASSERT_EQ(store_->workspaces().size(), 1u);
    EXPECT_TRUE(store_->workspaces()[0].windows.empty());
}

// Only notes.txt was moved away, so the apply counts 1 moved, 0 not placed and 2 already in place,
// and puts notes.txt back at (10, 20, 800, 600).
TEST_F(WorkspaceControllerTest, ApplyMovesDisplacedWindowsAndCountsThem)
{
    controller().save("Desk");
    backend_.app(100)->window(0).frame = {300, 300, 500, 500};
    EXPECT_EQ(controller().apply(store_->workspaces()[0]), (ApplyOutcome{ApplyOutcome::Applied{"Desk", 1, 0, 2}}));
    EXPECT_EQ(backend_.app(100)->window(0).frame, (Rect{10, 20, 800, 600}));
    // Everything is in place now: a second apply moves nothing and says so.
    EXPECT_EQ(controller().apply(store_->workspaces()[0]), (ApplyOutcome{ApplyOutcome::Applied{"Desk", 0, 0, 3}}));
}

// A window the window manager holds counts as moved and as not placed; a display lost during the
// apply is an outcome of its own, not "moved 0".
TEST_F(WorkspaceControllerTest, ApplyTellsWindowsNotPlacedAndALostDisplay)
{
    // The added "log" window has a minimum size of 900 by 900, so its target of 400 by 300 cannot
    // be reached: it gets to (50, 50) but keeps its size. It counts once as moved and once as not
    // placed, and the other three are in place: 1, 1, 3.
    controller().save("Desk");
    auto& held = backend_.app(200)->addWindow("log", {0, 0, 900, 900}, {.minWidth = 900, .minHeight = 900});
    Workspace desk = store_->workspaces()[0];
    desk.windows.push_back({"org.example.Term", "Terminal", "log", "MAIN", {50, 50, 400, 300}});
    EXPECT_EQ(controller().apply(desk), (ApplyOutcome{ApplyOutcome::Applied{"Desk", 1, 1, 3}}));
    EXPECT_EQ(held.frame, (Rect{50, 50, 900, 900}));

    // With moves deferred, the window system is lost before the pending moves complete, so the
    // outcome reported is WindowSystemLost with a count of 0 instead of Applied.
    std::optional<ApplyOutcome> outcome;
    backend_.setDeferredMoves(true);
    held.frame = {0, 0, 900, 900};
    controller().applyAsync(desk, [&](const ApplyOutcome& o) { outcome = o; });
    backend_.loseWindowSystem(); // the X server ends while the window manager is at work
    ASSERT_TRUE(backend_.completeMoves());
    EXPECT_EQ(outcome, (ApplyOutcome{ApplyOutcome::WindowSystemLost{"Desk", 0}}));
}

// The application's path: the outcome arrives once the moves have settled, and a second apply
// asked for meanwhile waits for the first instead of moving the same windows at the same time.
TEST_F(WorkspaceControllerTest, ApplyAsyncReportsWhenSettledAndRunsApplicationsOneAfterTheOther)
{
    // Both applies are asked for before any move completes; the second is queued, so only one
    // batch of moves is in flight and no outcome has been reported yet.
    controller().save("Desk");
    backend_.setDeferredMoves(true);
    backend_.app(100)->window(0).frame = {300, 300, 500, 500};
    std::vector<ApplyOutcome> outcomes;
    const auto record = [&](const ApplyOutcome& outcome) { outcomes.push_back(outcome); };

    controller().applyAsync(store_->workspaces()[0], record);
    controller().applyAsync(store_->workspaces()[0], record);
    EXPECT_TRUE(controller().isApplying());
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(backend_.movesInFlight(), 1u) << "the second apply waits for the first";

    // Completing the first batch reports the first apply and starts the second, which finds all
    // three windows in place.
    ASSERT_TRUE(backend_.completeMoves());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], (ApplyOutcome{ApplyOutcome::Applied{"Desk", 1, 0, 2}}));
    EXPECT_EQ(backend_.app(100)->window(0).frame, (Rect{10, 20, 800, 600}));

    // The second one starts now, finds everything in place and moves nothing.
    EXPECT_EQ(backend_.movesInFlight(), 1u);
    ASSERT_TRUE(backend_.completeMoves());
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], (ApplyOutcome{ApplyOutcome::Applied{"Desk", 0, 0, 3}}));
    EXPECT_FALSE(controller().isApplying());
}

TEST_F(WorkspaceControllerTest, ApplyAsyncWithoutPermissionAnswersAtOnce)
{
    initialPermission_ = PermissionState::needsAccessibility;
    backend_.setPermission(PermissionState::needsAccessibility);
    std::optional<ApplyOutcome> outcome;
    controller().applyAsync(Workspace{"Desk", {}, {}, {}}, [&](const ApplyOutcome& o) { outcome = o; });
    EXPECT_EQ(outcome, (ApplyOutcome{ApplyOutcome::NeedsPermission{PermissionState::needsAccessibility}}));
    EXPECT_FALSE(controller().isApplying());
}

// Destroying the controller while moves are pending must not reach the callback: the moves still
// complete, but nothing is reported.
TEST_F(WorkspaceControllerTest, ACompletionAfterTheControllerIsGoneIsDropped)
{
    controller().save("Desk");
    backend_.setDeferredMoves(true);
    backend_.app(100)->window(0).frame = {300, 300, 500, 500};
    bool called = false;
    controller().applyAsync(store_->workspaces()[0], [&](const ApplyOutcome&) { called = true; });
    made_.reset();
    EXPECT_TRUE(backend_.completeMoves());
    EXPECT_FALSE(called);
}

// "Old" holds the Terminal at (100, 700); "New" holds it at (0, 0). Nothing is applied while
// automatic apply is off or the displays do not match a saved signature. The displays are passed
// in the order SIDE, MAIN, unlike the saved signature, and still match; the latest match, "New",
// wins and moves the Terminal back to (0, 0, 100, 100).
TEST_F(WorkspaceControllerTest, AutomaticApplyPicksTheLatestWorkspaceForTheDisplays)
{
    controller().save("Old");
    backend_.app(200)->window(0).frame = {0, 0, 100, 100};
    controller().save("New");
    backend_.app(200)->window(0).frame = {500, 500, 100, 100};

    EXPECT_EQ(controller().applyAfterDisplayChange({sideDisplay, mainDisplay}, /*autoApplyEnabled=*/false),
              std::nullopt);
    EXPECT_EQ(controller().applyAfterDisplayChange({mainDisplay}, true), std::nullopt); // no match
    const auto outcome = controller().applyAfterDisplayChange({sideDisplay, mainDisplay}, true);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (ApplyOutcome{ApplyOutcome::Applied{"New", 1, 0, 2}}));
    EXPECT_EQ(backend_.app(200)->window(0).frame, (Rect{0, 0, 100, 100}));
}

// --- Undo of an apply ------------------------------------------------------------------------------

// The windows go back where they stood before the apply; the record is used up.
TEST_F(WorkspaceControllerTest, UndoPutsTheMovedWindowsBackOnce)
{
    controller().save("Desk");
    auto& notes = backend_.app(100)->window(0);
    auto& term = backend_.app(200)->window(0);
    notes.frame = {300, 300, 500, 500};
    term.frame = {40, 40, 640, 300};
    EXPECT_EQ(controller().apply(store_->workspaces()[0]), (ApplyOutcome{ApplyOutcome::Applied{"Desk", 2, 0, 1}}));
    ASSERT_TRUE(controller().undoRecord());
    EXPECT_EQ(controller().undoRecord()->windows.size(), 2u);

    EXPECT_EQ(controller().undoLastApply(), (UndoOutcome{UndoOutcome::Restored{"Desk", 2, 0, 0}}));
    EXPECT_EQ(notes.frame, (Rect{300, 300, 500, 500}));
    EXPECT_EQ(term.frame, (Rect{40, 40, 640, 300}));
    EXPECT_FALSE(controller().undoRecord());
    EXPECT_EQ(controller().undoLastApply(), (UndoOutcome{UndoOutcome::NothingToUndo{}}));
}

// Windows the user moved since the apply, or closed, are left alone; the others are found again
// by process, application and title though their position in the listing changed.
TEST_F(WorkspaceControllerTest, UndoLeavesWindowsMovedSinceOrClosed)
{
    // A third Editor window is added before saving, so the apply below moves all three Editor
    // windows.
    auto& editor = *backend_.app(100);
    editor.addWindow("draft.txt", {0, 500, 300, 300});
    controller().save("Desk");
    editor.window(0).frame = {1, 1, 100, 100};
    editor.window(1).frame = {2, 2, 100, 100};
    editor.window(2).frame = {3, 3, 100, 100};
    controller().apply(store_->workspaces()[0]);

    editor.removeWindow(editor.window(0));   // closed: "draft.txt" is now at position 1
    editor.window(0).frame = {700, 700, 200, 200}; // "todo.txt" moved by the user
    std::vector<UndoOutcome> outcomes;
    controller().undoLastApplyAsync([&](const UndoOutcome& o) { outcomes.push_back(o); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], (UndoOutcome{UndoOutcome::Restored{"Desk", 1, 2, 0}}));
    EXPECT_EQ(editor.window(0).frame, (Rect{700, 700, 200, 200}));
    EXPECT_EQ(editor.window(1).title, "draft.txt");
    EXPECT_EQ(editor.window(1).frame, (Rect{3, 3, 100, 100}));
}

// One level: a later apply that moves windows replaces the record, one that moves none keeps it.
// A window its size hints held off the target is found where it stopped.
TEST_F(WorkspaceControllerTest, UndoFollowsTheLastApplyThatMovedWindows)
{
    // "log" is held off its target by its minimum size; it still enters the undo record where it
    // stopped.
    controller().save("Desk");
    auto& held = backend_.app(200)->addWindow("log", {0, 0, 900, 900}, {.minWidth = 900, .minHeight = 900});
    Workspace desk = store_->workspaces()[0];
    desk.windows.push_back({"org.example.Term", "Terminal", "log", "MAIN", {50, 50, 400, 300}});
    auto& notes = backend_.app(100)->window(0);
    notes.frame = {300, 300, 500, 500};

    // The second apply moves only notes.txt, so its record of one window replaces the first; the
    // third moves nothing and keeps it. Undo then restores notes.txt to (600, 600) and leaves
    // "log" where it is.
    controller().apply(desk); // notes to (10, 20), log held at (50, 50, 900, 900)
    notes.frame = {600, 600, 500, 500};
    controller().apply(desk); // notes only
    controller().apply(desk); // nothing moves: the record stays
    EXPECT_EQ(controller().undoLastApply(), (UndoOutcome{UndoOutcome::Restored{"Desk", 1, 0, 0}}));
    EXPECT_EQ(notes.frame, (Rect{600, 600, 500, 500}));
    EXPECT_EQ(held.frame, (Rect{50, 50, 900, 900})) << "not part of the last apply";

    // With "log" displaced again and notes.txt back at (600, 600) after the undo, the next apply
    // moves both, so its undo restores 2.
    held.frame = {0, 0, 900, 900};
    controller().apply(desk);
    EXPECT_EQ(controller().undoLastApply(), (UndoOutcome{UndoOutcome::Restored{"Desk", 2, 0, 0}}));
    EXPECT_EQ(held.frame, (Rect{0, 0, 900, 900}));
}

// A window pulled from another desktop is moved twice by the apply: undo takes it back to where it
// stood before the first move. An undo asked for during an apply waits for it.
TEST_F(WorkspaceControllerTest, UndoAfterAnApplyAcrossDesktopsAndBehindARunningApply)
{
    controller().save("Desk");
    scope_ = DesktopScope::acrossDesktops;
    auto& todo = backend_.app(100)->window(1);
    todo.desktop = 1; // out of place, on another desktop
    todo.frame = {1500, 60, 600, 400};
    auto& notes = backend_.app(100)->window(0);
    notes.frame = {300, 300, 500, 500};
    backend_.setDeferredMoves(true);
    std::vector<std::string> order;
    controller().applyAsync(store_->workspaces()[0], [&](const ApplyOutcome&) { order.push_back("apply"); });
    std::optional<UndoOutcome> undone;
    controller().undoLastApplyAsync([&](const UndoOutcome& o) {
        order.push_back("undo");
        undone = o;
    });
    // Drains every pending batch of moves, the apply's first and then the undo's, since the undo
    // waits behind the running apply.
    while (backend_.completeMoves()) {
    }
    EXPECT_EQ(order, (std::vector<std::string>{"apply", "undo"}));
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, (UndoOutcome{UndoOutcome::Restored{"Desk", 2, 0, 0}}));
    EXPECT_EQ(notes.frame, (Rect{300, 300, 500, 500}));
    EXPECT_EQ(todo.frame, (Rect{1500, 60, 600, 400}));
}

// The listener is attached after the apply, so only later changes of the record are heard.
TEST_F(WorkspaceControllerTest, UndoWithoutPermissionOrAfterTheDisplayWasLost)
{
    controller().save("Desk");
    backend_.app(100)->window(0).frame = {300, 300, 500, 500};
    controller().apply(store_->workspaces()[0]);
    std::vector<std::optional<ApplyUndoRecord>> heard;
    controller().onUndoRecordChanged = [&](const std::optional<ApplyUndoRecord>& r) { heard.push_back(r); };

    // A refused undo for lack of permission keeps the record and does not notify; a lost window
    // system ends it, and the listener hears exactly one empty record.
    controller().setPermission(PermissionState::needsAccessibility);
    backend_.setPermission(PermissionState::needsAccessibility);
    EXPECT_EQ(controller().undoLastApply(),
              (UndoOutcome{UndoOutcome::NeedsPermission{PermissionState::needsAccessibility}}));
    EXPECT_TRUE(controller().undoRecord()) << "kept for when the permission is back";

    backend_.setPermission(PermissionState::ready);
    backend_.loseWindowSystem();
    EXPECT_EQ(controller().undoLastApply(), (UndoOutcome{UndoOutcome::WindowSystemLost{"Desk", 0}}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0]);
}

// The layout the user chose for a display set wins over the latest one; without a choice the
// latest wins; choosing one clears the choice of the others of the same displays only.
TEST_F(WorkspaceControllerTest, AutomaticApplyPrefersTheChosenLayoutOfTheDisplays)
{
    // chosen lists layout names in the order setAutoApplyChoice is called; applied is the layout
    // expected after the displays come back.
    struct Case {
        const char* what;
        std::vector<std::string> chosen; // in order of choosing
        std::string applied;
    };
    const Case cases[] = {
        {"no choice: the latest", {}, "C"},
        {"the chosen one", {"A"}, "A"},
        {"the last choice wins", {"A", "B"}, "B"},
        {"a choice on other displays does not count", {"Other"}, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is deleted and the store remade so every case starts with no layouts; the
        // controller is reset too, since it was built around the store object that emplace
        // replaces.
        std::filesystem::remove(store_->file());
        store_.emplace(dir_ / "workspaces.json");
        made_.reset();
        controller().save("A");
        controller().save("B");
        controller().save("C");
        // "Other" is saved with MAIN alone, so its choice belongs to a different set of displays
        // from A, B and C.
        displays_ = {mainDisplay};
        controller().save("Other");
        displays_ = {mainDisplay, sideDisplay};
        for (const std::string& name : c.chosen)
            ASSERT_TRUE(store_->setAutoApplyChoice(true, name));
        // Counts the two-display layouts marked as chosen; choosing one must have cleared the
        // others, so at most one remains.
        int chosenCount = 0;
        for (const Workspace& w : store_->workspaces())
            chosenCount += w.autoApplyChoice && w.displaySignature.size() == 2 ? 1 : 0;
        EXPECT_LE(chosenCount, 1);
        const auto outcome = controller().applyAfterDisplayChange({sideDisplay, mainDisplay}, true);
        ASSERT_TRUE(outcome);
        const auto* applied = std::get_if<ApplyOutcome::Applied>(&outcome->value);
        ASSERT_NE(applied, nullptr);
        EXPECT_EQ(applied->name, c.applied);
    }
    // Saving a chosen layout again for other displays drops its choice there.
    ASSERT_TRUE(store_->setAutoApplyChoice(true, "A"));
    displays_ = {mainDisplay};
    controller().save("A");
    EXPECT_FALSE(store_->workspaces()[0].autoApplyChoice);
}

// The cases share the same store and run in order: "same again" succeeds because "A" already holds
// the combo from the first case, and "clear" removes it before the last two cases run.
TEST_F(WorkspaceControllerTest, ShortcutAssignment)
{
    controller().save("A");
    controller().save("B");
    struct Case {
        const char* label;
        std::optional<KeyCombo> combo;
        std::string name;
        HotKeyOutcome expected;
    };
    const std::vector<Case> cases = {
        {"assign", cmdShift1, "A", {HotKeyOutcome::Assigned{}}},
        {"held by another", cmdShift1, "B", {HotKeyOutcome::Conflict{cmdShift1, "A"}}},
        {"same again", cmdShift1, "A", {HotKeyOutcome::Assigned{}}},
        {"unknown name", cmdShift1, "C", {HotKeyOutcome::NotFound{}}},
        {"case matters", std::nullopt, "a", {HotKeyOutcome::NotFound{}}},
        {"clear", std::nullopt, "A", {HotKeyOutcome::Cleared{}}},
        {"shift alone with a letter", KeyCombo{0, KeyCombo::shift}, "A",
            {HotKeyOutcome::TakesOverTyping{KeyCombo{0, KeyCombo::shift}}}},
        {"no modifier", KeyCombo{0, 0}, "A", {HotKeyOutcome::TakesOverTyping{KeyCombo{0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(controller().assignHotKey(c.combo, c.name), c.expected);
    }
    EXPECT_EQ(store_->workspaces()[1].hotKey, std::nullopt);
}

// Another writer (vantrelctl, a second session) changes the file between the list this controller
// read and its change: the answer follows the file, and a clear of a deleted layout is not taken
// for a conflict.
TEST_F(WorkspaceControllerTest, ShortcutChangesRacingAnotherWriterFollowTheFile)
{
    controller().save("A");
    controller().save("B");
    controller().save("C");
    ASSERT_EQ(controller().assignHotKey(cmdShift1, "A"), (HotKeyOutcome{HotKeyOutcome::Assigned{}}));
    const KeyCombo cmd2{19, KeyCombo::cmd};
    // A second store over the same file plays another writer; its changes reach the file but not
    // this controller's list yet.
    WorkspaceStore other(store_->file());
    other.deleteWorkspace("B");
    other.setHotKey(cmd2, "C");
    ASSERT_EQ(store_->workspaces().size(), 3u) << "this controller's list has not seen the change yet";

    struct Case {
        const char* label;
        std::optional<KeyCombo> combo;
        std::string name;
        HotKeyOutcome expected;
    };
    // Each assignment reads the file first: "B" is gone, so both changes to it answer NotFound,
    // and cmd2 is now held by "C", so taking it for "A" is a conflict.
    const std::vector<Case> cases = {
        {"clear a deleted layout", std::nullopt, "B", {HotKeyOutcome::NotFound{}}},
        {"assign to a deleted layout", KeyCombo{20, KeyCombo::cmd}, "B", {HotKeyOutcome::NotFound{}}},
        {"take what the other writer gave away", cmd2, "A", {HotKeyOutcome::Conflict{cmd2, "C"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(controller().assignHotKey(c.combo, c.name), c.expected);
    }
    // The reload dropped "B", and the refused changes left "A" holding the shortcut it had before.
    ASSERT_EQ(store_->workspaces().size(), 2u);
    EXPECT_EQ(store_->workspaces()[0].hotKey, cmdShift1);
}

TEST_F(WorkspaceControllerTest, RenameRenewsShortcutsOnlyWhenRenamed)
{
    controller().save("A");
    controller().save("B");
    controller().assignHotKey(cmdShift1, "A");
    const auto registrations = hotKeys_.registrations.size();

    // "b" matches the existing "B" case-insensitively, so the rename is refused and the shortcuts
    // are not registered again.
    EXPECT_EQ(controller().rename("A", "b"), RenameResult::nameTaken);
    EXPECT_EQ(hotKeys_.registrations.size(), registrations);

    // The new name is trimmed to "Alpha", and the shortcut registration is renewed under that
    // name.
    EXPECT_EQ(controller().rename("A", " Alpha "), RenameResult::renamed);
    ASSERT_EQ(hotKeys_.registrations.size(), registrations + 1);
    EXPECT_EQ(hotKeys_.registrations.back(), (HotKeyBindings{{"Alpha", cmdShift1}}));
}

// refusedShortcuts reports the names the last registration refused; once "A" is deleted its
// shortcut is dropped from the registered set, and the refusal with it.
TEST_F(WorkspaceControllerTest, RefusedShortcutsAreKeptFromTheLastRegistration)
{
    controller().save("A");
    controller().assignHotKey(cmdShift1, "A");
    EXPECT_TRUE(controller().refusedShortcuts().empty());

    hotKeys_.refusedNames = {"A"};
    EXPECT_EQ(controller().refreshHotKeys(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(controller().refusedShortcuts(), (std::vector<std::string>{"A"}));

    controller().deleteWorkspace("A");
    EXPECT_TRUE(controller().refusedShortcuts().empty());
    EXPECT_TRUE(hotKeys_.registrations.back().empty());
}

// The deleted layout is put back at index 1 with its shortcut registered again; restoring it a
// second time fails because the name exists, and registers nothing.
TEST_F(WorkspaceControllerTest, RestoringADeletedLayoutRegistersItsShortcutAgain)
{
    controller().save("A");
    controller().save("B");
    controller().assignHotKey(cmdShift1, "B");
    const Workspace deleted = store_->workspaces()[1];
    controller().deleteWorkspace("B");
    EXPECT_TRUE(hotKeys_.registrations.back().empty());

    EXPECT_TRUE(controller().restoreWorkspace(deleted, 1));
    EXPECT_EQ(store_->workspaces()[1], deleted);
    EXPECT_EQ(hotKeys_.registrations.back(), (HotKeyBindings{{"B", cmdShift1}}));

    const auto registrations = hotKeys_.registrations.size();
    EXPECT_FALSE(controller().restoreWorkspace(deleted, 1)) << "the name is there again";
    EXPECT_EQ(hotKeys_.registrations.size(), registrations);
}

} // namespace
} // namespace vantrel::core
