/*
 * Tests StoreChangeQueue, which runs a change to the workspace store at once when the file lock is
 * free and otherwise queues it on the main queue, retrying every retryInterval without blocking.
 * Queued changes run in order once the lock frees; one still waiting when its own patience runs
 * out is run anyway and fails as busy. onWaitingChanged reports entering and leaving the waiting
 * state. The fixture works in a temporary folder, drives time with a manual queue, and stands in
 * for another program with a second FileLock.
 */
#include "core/store/StoreChangeQueue.h"

#include "core/records/WorkspaceJson.h"
#include "core/store/FileLock.h"
#include "tests/fakes/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vantrel::core {
namespace {

using std::chrono::milliseconds;

Workspace layout(std::string name)
{
    Workspace workspace;
    workspace.name = std::move(name);
    workspace.displaySignature = {"DP-1"};
    return workspace;
}

std::vector<std::string> namesIn(const std::vector<Workspace>& workspaces)
{
    std::vector<std::string> result;
    for (const auto& workspace : workspaces)
        result.push_back(workspace.name);
    return result;
}

// The application's store beside another program that takes the lock, as `flock` would.
class StoreChangeQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place and creates a unique folder, so tests never share
        // files.
        std::string pattern = (fs::path(::testing::TempDir()) / "change-queue-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "workspaces.json";
        store_.emplace(file_);
        // The store itself tries the lock without waiting, so any waiting in these tests is done
        // by the queue.
        store_->setLockPatience(milliseconds(0));
        // Built after the store it refers to; TearDown destroys them in the reverse order.
        changes_.emplace(*store_, queue_, patience);
        changes_->onWaitingChanged = [this](bool waiting) { waitingReports_.push_back(waiting); };
    }
    void TearDown() override
    {
        changes_.reset();
        store_.reset();
        fs::remove_all(folder_);
    }

    // Takes the same lock file the store uses, as the other program would; resetting held_
    // releases it.
    void holdLock() { held_ = FileLock::acquire(WorkspaceStore::lockFileFor(file_), milliseconds(0)); }
    // Reads through a fresh store, so it shows what is on disk rather than the list in memory.
    std::vector<std::string> inFile() const { return namesIn(WorkspaceStore(file_).workspaces()); }
    double seconds(milliseconds time) const { return std::chrono::duration<double>(time).count(); }

    static constexpr milliseconds patience{1000};
    fs::path folder_;
    fs::path file_;
    fakes::ManualMainQueue queue_;
    std::optional<WorkspaceStore> store_;
    std::optional<StoreChangeQueue> changes_;
    std::optional<FileLock> held_;
    std::vector<bool> waitingReports_;
};

TEST_F(StoreChangeQueueTest, FreeLockRunsTheChangeAtOnce)
{
    // run() returns true when the change ran at once; nothing waits, so there is no report and
    // nothing is queued.
    EXPECT_TRUE(changes_->run([&] { store_->save(layout("A")); }));
    EXPECT_EQ(store_->lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_EQ(inFile(), std::vector<std::string>{"A"});
    EXPECT_TRUE(waitingReports_.empty());
    EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(StoreChangeQueueTest, ChangesWaitWithoutBlockingAndRunInOrderOnceTheLockIsFree)
{
    store_->save(layout("A"));
    holdLock();
    ASSERT_TRUE(held_);

    std::vector<std::string> ran;
    EXPECT_FALSE(changes_->run([&] {
        ran.push_back("rename");
        store_->rename("A", "B");
    }));
    EXPECT_FALSE(changes_->run([&] {
        ran.push_back("save");
        store_->save(layout("C"));
    }));
    // Returned at once; nothing ran, and the list in memory answers reads meanwhile.
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(changes_->isWaiting());
    EXPECT_EQ(waitingReports_, std::vector<bool>{true});
    EXPECT_EQ(namesIn(store_->workspaces()), std::vector<std::string>{"A"});

    // Half the patience plus a millisecond is still within it, and the lock is held, so nothing
    // runs.
    queue_.advance(seconds(patience) / 2 + 0.001);
    EXPECT_TRUE(ran.empty());

    held_.reset(); // the other program is done
    // One retry interval after the release is enough for both queued changes to run, in the order
    // they were queued.
    queue_.advance(seconds(StoreChangeQueue::retryInterval));
    EXPECT_EQ(ran, (std::vector<std::string>{"rename", "save"}));
    EXPECT_EQ(store_->lastWriteError(), WorkspaceStore::WriteError::none);
    EXPECT_EQ(inFile(), (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(changes_->isWaiting());
    // Leaving the waiting state is reported once, as false.
    EXPECT_EQ(waitingReports_, (std::vector<bool>{true, false}));
    EXPECT_EQ(queue_.pendingCount(), 0u);
}

TEST_F(StoreChangeQueueTest, ChangesStillWithoutTheLockAfterThePatienceAreRefusedAsBusyTogether)
{
    store_->save(layout("A"));
    holdLock();
    std::vector<WorkspaceStore::WriteError> errors;
    const auto rename = [&](std::string to) {
        return [&, to] {
            store_->rename("A", to);
            errors.push_back(store_->lastWriteError());
        };
    };
    changes_->run(rename("B"));
    // The second change is queued at 0.501 s, so its deadline is 1.501 s, while the first one's is
    // 1.0 s.
    queue_.advance(seconds(patience) / 2 + 0.001);
    changes_->run(rename("C")); // queued later: its own patience runs from here

    // Now at 1.002 s, only the first change is past its patience, so it alone runs and gets busy.
    queue_.advance(seconds(patience) / 2 + 0.001);
    EXPECT_EQ(errors, std::vector<WorkspaceStore::WriteError>{WorkspaceStore::WriteError::busy})
        << "the first change gives up after its patience, not later";
    EXPECT_TRUE(changes_->isWaiting());

    // At 1.503 s, the second change's deadline has passed too, and nothing is left waiting.
    queue_.advance(seconds(patience) / 2 + 0.001);
    EXPECT_EQ(errors, (std::vector<WorkspaceStore::WriteError>{WorkspaceStore::WriteError::busy,
                                                              WorkspaceStore::WriteError::busy}));
    EXPECT_FALSE(changes_->isWaiting());
    EXPECT_EQ(inFile(), std::vector<std::string>{"A"});
    // The busy changes left both the file and the list in memory at "A".
    EXPECT_EQ(namesIn(store_->workspaces()), std::vector<std::string>{"A"});

    // Once the lock is free, the next change is written at once.
    held_.reset();
    EXPECT_TRUE(changes_->run(rename("D")));
    EXPECT_EQ(inFile(), std::vector<std::string>{"D"});
}

TEST_F(StoreChangeQueueTest, HandEditUnderWayIsWaitedForWithoutBlocking)
{
    store_->save(layout("A"));
    const std::string edit = *WorkspaceJson::encode({layout("A"), layout("Hand")});
    // An editor half way, still writing: written again before each look, so that the file is
    // fresh (within the quiet period) however slowly the test runs.
    const auto halfWay = [&] { std::ofstream(file_, std::ios::binary) << edit.substr(0, edit.size() / 2); };
    halfWay();
    // The store reloads over the half-written file, so the next run() waits instead of writing.
    store_->reload();

    EXPECT_FALSE(changes_->run([&] { store_->save(layout("B")); }));
    EXPECT_TRUE(changes_->isWaiting());
    halfWay();
    queue_.advance(seconds(StoreChangeQueue::retryInterval));
    EXPECT_TRUE(changes_->isWaiting());

    std::ofstream(file_, std::ios::binary) << edit; // done
    queue_.advance(seconds(StoreChangeQueue::retryInterval));
    EXPECT_FALSE(changes_->isWaiting());
    // Once the full edit lands, the retry keeps the hand-added layout and adds B after it, and
    // nothing is set aside.
    EXPECT_FALSE(store_->lastSetAside());
    EXPECT_EQ(inFile(), (std::vector<std::string>{"A", "Hand", "B"}));
}

} // namespace
} // namespace vantrel::core
