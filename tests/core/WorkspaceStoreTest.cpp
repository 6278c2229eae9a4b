/*
 * Exercises the workspace store against a real file in a fresh temporary folder per test, checking
 * both the list a store holds in memory and what a second store opened on the same path reads
 * back. The fixture creates the folder in SetUp and removes it in TearDown. Its helpers read raw
 * bytes, write hand edits in place, list the folder's entries and report the file's inode, which
 * tests compare before and after a call to tell whether a write happened. The tests cover naming
 * and matching rules, shortcuts and switches, restoring deleted layouts, recovery from unreadable
 * or half-written files, failed writes, permissions, locking, and several stores or processes
 * sharing one file.
 */
#include "core/store/WorkspaceStore.h"

#include "core/records/WorkspaceJson.h"
#include "core/store/FileLock.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantrel::core {
namespace {

using RenameResult = WorkspaceStore::RenameResult;
using vantrel::testing::ScopedEnv;

// Builds a minimal layout with one window on DP-1 whose title copies the workspace name, so a
// reload or a hand edit can be traced by title; tests vary only the name, the display signature
// and the shortcut.
Workspace layout(std::string name, std::vector<std::string> signature = {"DP-1"},
                 std::optional<KeyCombo> hotKey = std::nullopt)
{
    Workspace workspace;
    workspace.name = std::move(name);
    workspace.displaySignature = std::move(signature);
    // Because the title equals the name, the hand edit further down finds B's window by searching
    // the file for the title B.
    workspace.windows = {{"org.x", "X", workspace.name, "DP-1", {10, 20, 300, 200}}};
    workspace.hotKey = hotKey;
    return workspace;
}

// Reduces a list to its names in stored order, so expectations check order without comparing whole
// layouts.
std::vector<std::string> names(const std::vector<Workspace>& workspaces)
{
    std::vector<std::string> result;
    for (const auto& workspace : workspaces)
        result.push_back(workspace.name);
    return result;
}

class WorkspaceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string
        // and ends up holding the created folder's path; a null result fails SetUp before folder_
        // is set.
        std::string pattern = (fs::path(::testing::TempDir()) / "workspace-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "workspaces.json";
    }
    // Removing the whole folder also drops the lock and any set-aside files, so each test begins
    // with no workspace file at all.
    void TearDown() override { fs::remove_all(folder_); }

    std::string contentOf(const fs::path& path) const
    {
        // Binary mode returns the bytes unchanged; a missing file gives a failed stream and so an
        // empty string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const fs::path& path, const std::string& content) const
    {
        // Writes in place through a temporary stream that is flushed when the statement ends, so
        // unlike the store's writes it keeps the file's inode.
        std::ofstream(path, std::ios::binary) << content;
    }
    // Every write replaces the file by a new one, so an unchanged inode means nothing was written.
    ino_t inode() const
    {
        struct stat status {};
        // Yields 0 for a missing file, so a before and after comparison still works once the file
        // is gone.
        return ::stat(file_.c_str(), &status) == 0 ? status.st_ino : 0;
    }
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(folder_))
            entries.push_back(entry.path().filename().string());
        // Sorted so expectations can list names alphabetically whatever the directory order;
        // dot-prefixed names such as the lock file sort first.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // The list as another run of the program would find it.
    std::vector<Workspace> reloaded() const { return WorkspaceStore(file_).workspaces(); }

    // Folder made by mkdtemp for this test; file_ is the workspaces.json path inside it, which
    // SetUp does not create.
    fs::path folder_;
    fs::path file_;
};

TEST_F(WorkspaceStoreTest, MissingFileStartsEmptyAndIsNotCreatedByLoading)
{
    WorkspaceStore store(file_);

    EXPECT_TRUE(store.workspaces().empty());
    EXPECT_FALSE(store.loadFailed());
    EXPECT_EQ(store.file(), file_);
    // Constructing a store only reads: the file appears only with the first write.
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(WorkspaceStoreTest, EveryChangeIsWrittenAndReadBackInOrder)
{
    WorkspaceStore store(file_);
    // New names are appended in save order, so the list is B, A, C rather than sorted.
    store.save(layout("B"));
    store.save(layout("A", {}, KeyCombo{1, KeyCombo::cmd}));
    store.save(layout("C"));

    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"B", "A", "C"}));
    // A fresh store must read equal layouts, A's shortcut included, so nothing kept in memory
    // alone can pass.
    EXPECT_EQ(reloaded(), store.workspaces());
    // No temporary file is left; the lock file stays for the next writer.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".workspaces.json.lock", "workspaces.json"}));
}

// A change re-encodes only the layouts it touched and keeps the others' texts: after every kind of
// change, also after another writer's and a hand edit of a layout of the same name, the file holds
// exactly the whole list encoded anew.
TEST_F(WorkspaceStoreTest, AChangeWritesTheWholeListAsItWouldBeEncodedAnew)
{
    WorkspaceStore store(file_);
    // Plays another program on the same file, whose changes the first store must pick up before
    // writing its own.
    WorkspaceStore other(file_);
    // Edits B's window title in the file behind both stores' backs; 12 is the length of the
    // matched text, the key with its quotes being 7 characters, then two for the colon and space,
    // then three for the quoted B.
    const auto handEdit = [&] {
        std::string text = contentOf(file_);
        const auto at = text.find("\"title\": \"B\"");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 12, "\"title\": \"B, edited\"");
        writeFile(file_, text);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in order on shared state, so each one acts on the list the earlier steps left.
    const Step steps[] = {
        {"three saved", [&] { store.save(layout("A")); store.save(layout("B")); store.save(layout("C")); }},
        {"a switch turned", [&] { store.setLaunchMissingApps(true, "B"); }},
        {"renamed", [&] { store.rename("C", "C2"); }},
        {"saved over", [&] { store.save(layout("A", {"HDMI-1"})); }},
        {"deleted", [&] { store.deleteWorkspace("A"); }},
        {"another writer's shortcut, then a save here", [&] {
             other.setHotKey(KeyCombo{2, KeyCombo::cmd}, "B");
             store.save(layout("D"));
         }},
        {"a hand edit of B, then a save here", [&] {
             handEdit();
             store.save(layout("E"));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The file must equal a fresh encoding of its own contents, so any kept text of a layout
        // that differs from its encoded form would show here.
        EXPECT_EQ(contentOf(file_), WorkspaceJson::encode(reloaded()).value());
        EXPECT_EQ(reloaded(), store.workspaces());
    }
    // After A is deleted, B is first in B, C2, D, E; its edited title and the other store's
    // shortcut both survived the later saves made here.
    EXPECT_EQ(store.workspaces()[0].windows[0].title, "B, edited");
    EXPECT_TRUE(store.workspaces()[0].hotKey);
}

TEST_F(WorkspaceStoreTest, SavingAnExistingNameIgnoringCaseOverwritesInPlace)
{
    WorkspaceStore store(file_);
    store.save(layout("home"));
    store.save(layout("work", {"DP-1"}, KeyCombo{18, KeyCombo::cmd}));
    store.save(layout("later"));

    // Matching trims surrounding whitespace and ignores case, so this lands on work: the stored
    // spelling and position stay while displays and windows are replaced.
    Workspace again = layout(" Work \t", {"DP-1", "HDMI-1"});
    again.windows = {{"org.y", "Y", "new", "HDMI-1", {0, 0, 1, 1}}};
    store.save(again);

    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"home", "work", "later"}));
    const Workspace& work = store.workspaces()[1];
    EXPECT_EQ(work.displaySignature, (std::vector<std::string>{"DP-1", "HDMI-1"}));
    EXPECT_EQ(work.windows, again.windows);
    EXPECT_EQ(work.hotKey, (KeyCombo{18, KeyCombo::cmd})); // re-saving keeps the shortcut
    EXPECT_EQ(store.existingName("WORK"), "work");
    EXPECT_EQ(reloaded(), store.workspaces());

    // A save that brings its own shortcut replaces the kept one, while the stored spelling of the
    // name still wins over the saved one.
    store.save(layout("WORK", {}, KeyCombo{19, KeyCombo::control}));
    EXPECT_EQ(store.workspaces()[1].name, "work");
    EXPECT_EQ(store.workspaces()[1].hotKey, (KeyCombo{19, KeyCombo::control})); // a brought one replaces it
}

TEST_F(WorkspaceStoreTest, NewNamesAreTrimmedAndAppended)
{
    WorkspaceStore store(file_);
    store.save(layout("first"));
    // Surrounding whitespace, including the non-ASCII kinds here, is trimmed before the name is
    // stored.
    store.save(layout("\u3000 \n Office\u00a0\u3000"));

    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"first", "Office"}));
    // Lookup trims and ignores case the same way as saving, but never matches a prefix.
    EXPECT_EQ(store.existingName(" office\u2028"), "Office");
    EXPECT_EQ(store.existingName("offic"), std::nullopt);
    EXPECT_EQ(store.existingName("   "), std::nullopt); // only a stored empty name matches
}

TEST_F(WorkspaceStoreTest, RenameResults)
{
    struct Case {
        const char* oldName;
        const char* newName;
        RenameResult expected;
        std::vector<std::string> after;
    };
    // The cases show the order of checks: an empty new name is invalid even when the old name is
    // missing, a missing old name is reported before any conflict, and a case-only change of a
    // layout's own name is allowed.
    const Case cases[] = {
        {"A", "   ", RenameResult::invalidName, {"A", "B"}},
        {"missing", "\t", RenameResult::invalidName, {"A", "B"}},
        {"missing", "C", RenameResult::notFound, {"A", "B"}},
        {"a", "C", RenameResult::notFound, {"A", "B"}}, // the old name is exact
        {"A", "  A  ", RenameResult::unchanged, {"A", "B"}},
        {"A", "b", RenameResult::nameTaken, {"A", "B"}},
        {"A", "a", RenameResult::renamed, {"a", "B"}},
        {"B", " Zeta\u3000", RenameResult::renamed, {"A", "Zeta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oldName) + " -> " + c.newName);
        // Removing the file before each new store keeps an earlier case's rename out of this one.
        fs::remove(file_);
        WorkspaceStore store(file_);
        store.save(layout("A"));
        store.save(layout("B"));
        const ino_t before = inode();

        EXPECT_EQ(store.rename(c.oldName, c.newName), c.expected);

        EXPECT_EQ(names(store.workspaces()), c.after);
        EXPECT_EQ(names(reloaded()), c.after);
        // Only a successful rename writes; every other result must leave the inode it found.
        if (c.expected != RenameResult::renamed) {
            EXPECT_EQ(inode(), before) << "nothing may be written";
        }
    }
}

TEST_F(WorkspaceStoreTest, DeleteRemovesExactNamesAndAlwaysWrites)
{
    WorkspaceStore store(file_);
    store.save(layout("A"));
    store.save(layout("Caf\u00e9"));
    store.save(layout("C"));

    // Deletion matches the exact name, so a case variant removes nothing.
    const ino_t before = inode();
    store.deleteWorkspace("a"); // not the same name exactly
    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"A", "Caf\u00e9", "C"}));
    // Here deleting a name that matches nothing still rewrites the file, as the changed inode
    // shows.
    EXPECT_NE(inode(), before) << "the file is rewritten even when nothing was removed";

    store.deleteWorkspace("Cafe\u0301"); // canonically equal
    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(names(reloaded()), (std::vector<std::string>{"A", "C"}));
}

TEST_F(WorkspaceStoreTest, RestorePutsADeletedLayoutBackInItsPlace)
{
    const KeyCombo cmd1{18, KeyCombo::cmd};
    struct Case {
        const char* label;
        std::size_t index;
        std::vector<std::string> expected;
    };
    // An index past the end puts the layout last: with A and C left, index 7 gives A, C, B.
    const std::vector<Case> cases = {
        {"first", 0, {"B", "A", "C"}},
        {"middle", 1, {"A", "B", "C"}},
        {"last", 2, {"A", "C", "B"}},
        {"past the end of a list that shrank", 7, {"A", "C", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty file so the save order A, B, C is the same every time.
        fs::remove(file_);
        WorkspaceStore store(file_);
        store.save(layout("A"));
        store.save(layout("B", {}, cmd1));
        store.save(layout("C"));
        const Workspace deleted = store.workspaces()[1];
        store.deleteWorkspace("B");

        EXPECT_TRUE(store.restore(deleted, c.index));
        EXPECT_EQ(names(store.workspaces()), c.expected);
        EXPECT_EQ(names(reloaded()), c.expected);
        // With nothing else holding it, the restored layout gets its shortcut back.
        EXPECT_EQ(store.hotKeyBindings(), (HotKeyBindings{{"B", cmd1}}));
    }

    // Meanwhile its name came back (ignoring case), or another layout took its shortcut.
    WorkspaceStore store(file_);
    const Workspace a = store.workspaces()[0];
    store.deleteWorkspace("A");
    store.save(layout("a"));
    const ino_t before = inode();
    // The name a now stands where A was, ignoring case, so the restore is refused and writes
    // nothing; the list stays C, B, a.
    EXPECT_FALSE(store.restore(a, 0));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"C", "B", "a"}));

    // b is B at index 1; after its deletion C takes its shortcut, so B returns at index 1 without
    // one but with its windows.
    const Workspace b = store.workspaces()[1];
    store.deleteWorkspace("B");
    EXPECT_TRUE(store.setHotKey(cmd1, "C"));
    EXPECT_TRUE(store.restore(b, 1));
    EXPECT_EQ(names(store.workspaces()), (std::vector<std::string>{"C", "B", "a"}));
    EXPECT_FALSE(store.workspaces()[1].hotKey) << "C holds its shortcut now";
    EXPECT_EQ(store.workspaces()[1].windows, b.windows);

    // Nor its automatic choice, when another layout of its displays was chosen meanwhile.
    ASSERT_TRUE(store.setAutoApplyChoice(true, "C"));
    const Workspace chosen = store.workspaces()[0];
    store.deleteWorkspace("C");
    ASSERT_TRUE(store.setAutoApplyChoice(true, "a"));
    EXPECT_TRUE(store.restore(chosen, 0));
    EXPECT_FALSE(store.workspaces()[0].autoApplyChoice);
    // After the restore, C is at index 0 without the choice while a, now at index 2, keeps it.
    EXPECT_TRUE(store.workspaces()[2].autoApplyChoice);
}

TEST_F(WorkspaceStoreTest, ShortcutsAreUniqueAcrossWorkspaces)
{
    const KeyCombo cmd1{18, KeyCombo::cmd};
    const KeyCombo cmd2{19, KeyCombo::cmd};
    WorkspaceStore store(file_);
    // No layout named A exists yet, so there is nothing to bind.
    EXPECT_FALSE(store.setHotKey(cmd1, "A")) << "empty store";
    store.save(layout("A", {}, cmd1));
    store.save(layout("B"));

    // A conflict names the layout already holding the combination, and never reports the named
    // layout against itself.
    EXPECT_EQ(store.conflict(cmd1, "B").value().name, "A");
    EXPECT_FALSE(store.conflict(cmd1, "A"));
    EXPECT_FALSE(store.conflict(cmd2, "B"));

    const ino_t before = inode();
    // A refused shortcut writes nothing and leaves B without one.
    EXPECT_FALSE(store.setHotKey(cmd1, "B"));
    EXPECT_EQ(inode(), before);
    EXPECT_FALSE(store.workspaces()[1].hotKey);

    EXPECT_TRUE(store.setHotKey(cmd1, "A")) << "its own shortcut again";
    EXPECT_FALSE(store.setHotKey(cmd2, "a")) << "names are exact";
    EXPECT_TRUE(store.setHotKey(cmd2, "B"));
    EXPECT_EQ(store.hotKeyBindings(), (HotKeyBindings{{"A", cmd1}, {"B", cmd2}}));

    // Passing no combination clears A's shortcut and frees it in the bindings.
    EXPECT_TRUE(store.setHotKey(std::nullopt, "A"));
    EXPECT_EQ(store.hotKeyBindings(), (HotKeyBindings{{"B", cmd2}}));
    EXPECT_EQ(reloaded(), store.workspaces());
}

TEST_F(WorkspaceStoreTest, SwitchesAreSetByExactNameAndSurviveASaveOver)
{
    struct Switch {
        const char* label;
        // Member pointers let one loop cover both switches, the setter and the field it changes.
        bool (WorkspaceStore::*set)(bool, std::string_view);
        bool Workspace::*field;
    };
    const Switch switches[] = {
        {"launching", &WorkspaceStore::setLaunchMissingApps, &Workspace::launchMissingApps},
        {"placing opening windows", &WorkspaceStore::setPlaceOpeningWindows, &Workspace::placeOpeningWindows},
    };
    for (const Switch& flag : switches) {
        SCOPED_TRACE(flag.label);
        std::filesystem::remove(file_);
        WorkspaceStore store(file_);
        store.save(layout("Work"));
        // The setter finds layouts by exact name, so the lowercase spelling changes nothing.
        EXPECT_FALSE((store.*flag.set)(true, "work")) << "names are exact";
        EXPECT_FALSE(store.workspaces()[0].*flag.field);

        EXPECT_TRUE((store.*flag.set)(true, "Work"));
        store.save(layout("WORK")); // a fresh capture brings the switch off
        EXPECT_TRUE(store.workspaces()[0].*flag.field);
        EXPECT_EQ(reloaded(), store.workspaces());

        // Turning a switch off also writes, as the fresh read shows.
        EXPECT_TRUE((store.*flag.set)(false, "Work"));
        EXPECT_FALSE(reloaded()[0].*flag.field);
    }
}

TEST_F(WorkspaceStoreTest, HandEditedDuplicateNamesKeepTheFirstShortcut)
{
    writeFile(file_, R"([
        {"displaySignature":[],"hotKey":{"keyCode":1,"modifiers":256},"name":"X","windows":[]},
        {"displaySignature":[],"hotKey":{"keyCode":2,"modifiers":256},"name":"X","windows":[]},
        {"displaySignature":[],"name":"x","windows":[]}
    ])");
    // Opening a hand-written file with duplicate names must load without rejecting it.
    WorkspaceStore store(file_);

    ASSERT_EQ(store.workspaces().size(), 3u) << "duplicates are not merged";
    // Only the first X's shortcut is bound; the second X's shortcut is left out of the bindings,
    // though its layout stays in the list.
    EXPECT_EQ(store.hotKeyBindings(), (HotKeyBindings{{"X", KeyCombo{1, 256}}}));
}

TEST_F(WorkspaceStoreTest, MatchFindsTheLatestWorkspaceForASignature)
{
    WorkspaceStore store(file_);
    store.save(layout("desk", {"DP-1", "HDMI-1"}));
    store.save(layout("laptop", {"eDP-1"}));
    store.save(layout("desk again", {"DP-1", "HDMI-1"}));
    store.save(layout("nothing connected", {}));

    // Among layouts with equal signatures, the one saved later wins.
    EXPECT_EQ(store.match({"DP-1", "HDMI-1"}).value().name, "desk again");
    EXPECT_EQ(store.match({"eDP-1"}).value().name, "laptop");
    // An empty signature matches a layout saved with no displays.
    EXPECT_EQ(store.match({}).value().name, "nothing connected");
    // Signatures match only with the same names in the same order and case, and a subset does not
    // match.
    EXPECT_FALSE(store.match({"HDMI-1", "DP-1"}));
    EXPECT_FALSE(store.match({"dp-1", "hdmi-1"}));
    EXPECT_FALSE(store.match({"DP-1"}));
}

TEST_F(WorkspaceStoreTest, UnreadableFileIsKeptAsideBeforeTheFirstWrite)
{
    // Parses as JSON but has a window with only an app name, so reading succeeds and decoding
    // fails, which the zero loadErrno tells apart from an input or output failure.
    const std::string damaged = R"([{"displaySignature":[],"name":"A","windows":[{"appName":"X"}]}])";
    writeFile(file_, damaged);
    // A set-aside file already holds the plain name, so the next one is numbered -2 and the older
    // one is kept untouched.
    writeFile(folder_ / "workspaces.json.unreadable", "older");

    WorkspaceStore store(file_);
    EXPECT_TRUE(store.loadFailed());
    EXPECT_EQ(store.loadErrno(), 0) << "read, but not a layout list";
    EXPECT_TRUE(store.workspaces().empty());
    EXPECT_EQ(contentOf(file_), damaged) << "loading never changes the file";

    // A change that writes nothing leaves the file where it is.
    EXPECT_EQ(store.rename("missing", "x"), RenameResult::notFound);
    EXPECT_EQ(contentOf(file_), damaged);
    EXPECT_FALSE(store.lastSetAside());

    // The first real write moves the damaged file aside, then writes the store's own list.
    store.save(layout("new"));
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_EQ(store.lastSetAside(), folder_ / "workspaces.json.unreadable-2");

    EXPECT_EQ(contentOf(folder_ / "workspaces.json.unreadable"), "older");
    EXPECT_EQ(contentOf(folder_ / "workspaces.json.unreadable-2"), damaged);
    EXPECT_EQ(names(reloaded()), std::vector<std::string>{"new"});

    // Because the file now decodes, this save sets nothing aside, as the folder listing proves.
    store.save(layout("newer")); // the file is readable now: nothing more is set aside
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{".workspaces.json.lock", "workspaces.json", "workspaces.json.unreadable",
                                        "workspaces.json.unreadable-2"}));
}

// An editor that truncates the file and writes it in place, racing a change of the store: the
// complete edit is never set aside, and the change is made to it.
TEST_F(WorkspaceStoreTest, HandEditBeingWrittenIsWaitedForAndNeverSetAside)
{
    WorkspaceStore store(file_);
    store.save(layout("A"));
    // The edit holds A plus a new layout, Hand, encoded the way the store would write it.
    const std::string edit = *WorkspaceJson::encode({layout("A"), layout("Hand")});
    int halfWritten[2];
    // The pipe tells the test that half the edit is on disk, so the save starts at a known point
    // inside the edit and not before it.
    ASSERT_EQ(::pipe(halfWritten), 0);
    std::thread editor([&] {
        // Truncating and writing in place keeps the inode, so the store sees a file that is
        // briefly empty and then partial rather than a replaced one.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_TRUNC);
        const std::size_t half = edit.size() / 2;
        EXPECT_EQ(::write(fd, edit.data(), half), static_cast<ssize_t>(half));
        const char signal = 1;
        EXPECT_EQ(::write(halfWritten[1], &signal, 1), 1);
        // The editor's own pace between its writes, shorter than the quiet period.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(fd, edit.data() + half, edit.size() - half), static_cast<ssize_t>(edit.size() - half));
        ::close(fd);
    });
    char signal = 0;
    ASSERT_EQ(::read(halfWritten[0], &signal, 1), 1);
    // The store must wait out the partial text and apply its save to the complete edit, which
    // gives A, Hand, B.
    store.save(layout("B"));
    editor.join();
    ::close(halfWritten[0]);
    ::close(halfWritten[1]);

    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_FALSE(store.lastSetAside());
    EXPECT_EQ(names(reloaded()), (std::vector<std::string>{"A", "Hand", "B"}));
    // Nothing was set aside and no temporary file remains.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".workspaces.json.lock", "workspaces.json"}));
}

TEST_F(WorkspaceStoreTest, ChangeThatCannotBeWrittenIsUndoneAndReported)
{
    WorkspaceStore store(file_);
    store.save(layout("A"));
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
    const std::string written = contentOf(file_);
    const ino_t before = inode();

    Workspace broken = layout("B");
    // A NaN width cannot be encoded, so this save fails before any file is written.
    broken.windows[0].relativeFrame.width = std::numeric_limits<double>::quiet_NaN();
    store.save(broken);

    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::encoding);
    EXPECT_EQ(names(store.workspaces()), std::vector<std::string>{"A"}) << "the list is what the file holds";
    EXPECT_EQ(contentOf(file_), written);
    // The unchanged inode proves the file was never replaced.
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".workspaces.json.lock", "workspaces.json"}));

    // A change that needs no write reports nothing, and the next change is written on its own.
    EXPECT_EQ(store.rename("missing", "C"), RenameResult::notFound);
    // lastWriteError reflects only the latest change, so a change needing no write clears the
    // earlier error.
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_TRUE(store.setHotKey(KeyCombo{18, KeyCombo::cmd}, "A"));
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_EQ(reloaded(), store.workspaces());
}

TEST_F(WorkspaceStoreTest, WriteThatCannotReplaceTheFileLeavesNoTemporaryFile)
{
    WorkspaceStore store(file_);
    // Something that cannot be renamed over now stands where the file goes.
    fs::create_directories(file_ / "occupied");

    store.save(layout("A"));

    // The store reads the current file before writing; the directory fails that with EISDIR,
    // reported as a reading error, and the list stays empty.
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::reading) << "it cannot be read either";
    EXPECT_EQ(store.lastWriteErrno(), EISDIR);
    EXPECT_TRUE(fs::is_directory(file_ / "occupied"));
    // With the directory removed, only the lock file is left, so the failed write left no
    // temporary file behind.
    fs::remove_all(file_);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{".workspaces.json.lock"});
    EXPECT_TRUE(store.workspaces().empty());

    store.save(layout("B"));
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_EQ(names(reloaded()), std::vector<std::string>{"B"});
}

TEST_F(WorkspaceStoreTest, WritingCreatesNoFolders)
{
    const fs::path inMissingFolder = folder_ / "missing" / "workspaces.json";
    WorkspaceStore store(inMissingFolder);
    store.save(layout("A"));

    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    // Locking comes first and fails with ENOENT because the folder is missing, so no folder is
    // created and the list stays empty.
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::locking);
    EXPECT_EQ(store.lastWriteErrno(), ENOENT);
    EXPECT_TRUE(store.workspaces().empty());
}

TEST_F(WorkspaceStoreTest, FileIsPrivateWhateverTheUmaskAndKeepsAStricterMode)
{
    // With umask 0, a created file would get whatever mode its creator asks for, so 0600 here
    // shows the store sets the mode itself.
    const mode_t previous = ::umask(0);
    WorkspaceStore store(file_);
    store.save(layout("A"));
    EXPECT_EQ(fs::status(file_).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(WorkspaceStore::lockFileFor(file_)).permissions(), fs::perms(0600));

    const std::pair<fs::perms, fs::perms> cases[] = {
        {fs::perms(0644), fs::perms(0600)}, // a file of an older version: no longer readable by others
        {fs::perms(0400), fs::perms(0400)}, // stricter: kept
        {fs::perms(0660), fs::perms(0600)},
    };
    // Each case sets a mode on the current file, and the save's replacement must carry the listed
    // mode; 0660 loses its group bits just as 0644 does.
    for (const auto& [was, becomes] : cases) {
        SCOPED_TRACE(static_cast<int>(was));
        fs::permissions(file_, was);
        store.save(layout("B"));
        EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::none);
        EXPECT_EQ(fs::status(file_).permissions(), becomes);
    }
    ::umask(previous);
}

TEST_F(WorkspaceStoreTest, LeftoversOfKilledWritersAreRemovedOnLoad)
{
    // Two dot-prefixed names in the store's temporary pattern, which loading removes; the name
    // without the leading dot and the folder are kept.
    writeFile(folder_ / ".workspaces.json.tmp-4000000-0", "[]");
    writeFile(folder_ / ".workspaces.json.tmp-1-7", "[");
    writeFile(folder_ / "workspaces.json.tmp-notes", "kept: not one of ours");
    fs::create_directories(folder_ / ".workspaces.json.tmp-folder");

    {
        // While another writer holds the lock its temporary file may be in use: left alone.
        const auto held = FileLock::acquire(WorkspaceStore::lockFileFor(file_), std::chrono::milliseconds(0));
        ASSERT_TRUE(held);
        // While the lock is held, loading leaves the temporary files alone.
        WorkspaceStore busy(file_);
        EXPECT_TRUE(fs::exists(folder_ / ".workspaces.json.tmp-1-7"));
    }

    // With the lock free, loading removes both matching temporary files.
    WorkspaceStore store(file_);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".workspaces.json.lock", ".workspaces.json.tmp-folder",
                                                         "workspaces.json.tmp-notes"}));
}

TEST_F(WorkspaceStoreTest, LockHeldTooLongIsReportedAsBusy)
{
    WorkspaceStore store(file_);
    store.save(layout("A"));
    // Zero patience makes the store give up at once when another holder has the lock.
    store.setLockPatience(std::chrono::milliseconds(0));
    const auto held = FileLock::acquire(WorkspaceStore::lockFileFor(file_), std::chrono::milliseconds(0));
    ASSERT_TRUE(held);

    store.save(layout("B"));
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::busy);
    // The failed save is undone, so the list matches the file again.
    EXPECT_EQ(names(store.workspaces()), std::vector<std::string>{"A"});
    EXPECT_EQ(store.rename("A", "C"), RenameResult::renamed) << "the result does not depend on the write";
    EXPECT_EQ(store.lastWriteError(), WorkspaceStore::WriteError::busy);
    // The rename was not written either, so the file still holds A.
    EXPECT_EQ(names(reloaded()), std::vector<std::string>{"A"});
}

// Two programs on one file: each change is made to what the file holds at that moment.
TEST_F(WorkspaceStoreTest, ChangesOfAnotherWriterAreKeptAndFollowed)
{
    WorkspaceStore app(file_);
    WorkspaceStore other(file_);

    other.save(layout("X"));
    // reload reports whether the file changed since this store last read it.
    EXPECT_TRUE(app.reload());
    EXPECT_EQ(names(app.workspaces()), std::vector<std::string>{"X"});
    EXPECT_FALSE(app.reload()) << "nothing changed since";

    other.save(layout("Y"));
    // The save first reads the file, so Y from the other store is kept and Z is appended after it.
    app.save(layout("Z")); // without a reload in between
    EXPECT_EQ(names(reloaded()), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(app.rename("Y", "y2"), RenameResult::renamed);
    // Old names match exactly, so x is not found in the file even though the other store's own
    // list is stale.
    EXPECT_EQ(other.rename("x", "y2"), RenameResult::notFound) << "decided on the file, not the stale list";
    // Y2 is taken by y2, ignoring case.
    EXPECT_EQ(other.rename("X", "Y2"), RenameResult::nameTaken);
    // Each change brings the other store's list up to what the file holds.
    EXPECT_EQ(names(other.workspaces()), (std::vector<std::string>{"X", "y2", "Z"}));

    // A file that became unreadable is kept aside by the next change; one that was removed
    // empties the list.
    writeFile(file_, "[");
    // Reloading an unreadable file reports no change.
    EXPECT_FALSE(app.reload());
    // The result, X and y2, shows the change was made to the list app held before the file became
    // unreadable, and the unreadable text went aside under the plain name.
    app.deleteWorkspace("Z");
    EXPECT_EQ(names(reloaded()), (std::vector<std::string>{"X", "y2"}));
    EXPECT_EQ(contentOf(folder_ / "workspaces.json.unreadable"), "[");
    fs::remove(file_);
    // A removed file counts as a change and empties the list.
    EXPECT_TRUE(app.reload());
    EXPECT_TRUE(app.workspaces().empty());
}

TEST_F(WorkspaceStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int writers = 8;
    constexpr int savesEach = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        // Each forked child opens its own store, so only the lock between processes keeps their
        // saves from overwriting each other.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each writer loads once, as a command-line process does, then saves its names. It
            // waits for the lock as long as it takes: what is checked is that nothing is lost, and
            // on a slow machine (a sanitizer build under load) seven writers ahead of one can
            // hold the lock longer than the five seconds a user waits.
            WorkspaceStore store(file_);
            store.setLockPatience(std::chrono::seconds(120));
            int failures = 0;
            for (int n = 0; n < savesEach; ++n) {
                store.save(layout("w" + std::to_string(writer) + "-" + std::to_string(n)));
                failures += store.lastWriteError() != WorkspaceStore::WriteError::none;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child exits with status 1 if any of its saves reported an error.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Sorted because saves from different writers interleave; 8 writers times 25 saves must give
    // exactly 200 distinct names, so any lost or doubled save shows.
    std::vector<std::string> saved = names(reloaded());
    std::sort(saved.begin(), saved.end());
    std::vector<std::string> expected;
    for (int writer = 0; writer < writers; ++writer) {
        for (int n = 0; n < savesEach; ++n)
            expected.push_back("w" + std::to_string(writer) + "-" + std::to_string(n));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
    // Every writer cleaned up its temporary files.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{".workspaces.json.lock", "workspaces.json"}));
}

TEST_F(WorkspaceStoreTest, DefaultLocationFollowsXdgDataHome)
{
    // HOME is fixed so the fallback path is known.
    ScopedEnv home("HOME", "/home/someone");
    const fs::path fallback = "/home/someone/.local/share/Vantrel/workspaces.json";
    struct Case {
        const char* xdgDataHome;
        fs::path expected;
    };
    // An XDG_DATA_HOME that is unset, empty or relative falls back to the .local/share folder
    // under HOME.
    const Case cases[] = {
        {"/data/me", "/data/me/Vantrel/workspaces.json"},
        {nullptr, fallback},
        {"", fallback},
        {"relative/data", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome : "(unset)");
        ScopedEnv data("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(WorkspaceStore::defaultLocation(), c.expected);
    }
}

TEST_F(WorkspaceStoreTest, DefaultStoreCreatesItsPrivateFolder)
{
    ScopedEnv data("XDG_DATA_HOME", (folder_ / "share").c_str());
    // The default constructor uses defaultLocation and creates the missing folders, the data
    // folder itself included, each with mode 0700.
    WorkspaceStore store;

    EXPECT_EQ(store.file(), folder_ / "share" / "Vantrel" / "workspaces.json");
    EXPECT_EQ(fs::status(folder_ / "share").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(folder_ / "share" / "Vantrel").permissions(), fs::perms(0700));
    store.save(layout("A"));
    // A second store opened on the same path reads back what this one wrote.
    EXPECT_EQ(names(WorkspaceStore(store.file()).workspaces()), std::vector<std::string>{"A"});
}

} // namespace
} // namespace vantrel::core
