/*
 * Checks AppMover, which copies an application bundle into a destination folder through an
 * InstallFileSystem and an InstallSystem, both recorded here into one shared call log so each test
 * can assert the exact order of steps. A move checks that the folder is writable and whether a
 * copy already stands there, terminates and trashes such a copy, copies and launches the new
 * bundle, then deals with the source according to its MoveSource. A failure stops the sequence and
 * reveals the bundle instead.
 */
#include "core/install/AppMover.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using Calls = std::vector<std::string>;

// A file system of a set of existing paths; every call is written to a shared log.
class RecordingFileSystem : public InstallFileSystem {
public:
    explicit RecordingFileSystem(Calls& log)
        : log_(log)
    {
    }

    // Answers from the existing set, so each test states up front which paths are present.
    bool exists(const std::string& path) override
    {
        log_.push_back("exists " + path);
        return existing.contains(path);
    }
    bool isWritableDirectory(const std::string& path) override
    {
        log_.push_back("writable " + path);
        return writable;
    }
    // Fails when copying is switched off or the target already exists, so an older bundle must be
    // trashed before the copy can succeed.
    bool copy(const std::string& from, const std::string& to) override
    {
        log_.push_back("copy " + from + " -> " + to);
        if (!copySucceeds || existing.contains(to))
            return false;
        existing.insert(to);
        return true;
    }
    // Refuses paths listed in refuseTrash and paths that do not exist; a successful trash removes
    // the path from existing, which a later copy to it relies on.
    bool trash(const std::string& path) override
    {
        log_.push_back("trash " + path);
        if (refuseTrash.contains(path) || !existing.contains(path))
            return false;
        existing.erase(path);
        return true;
    }

    std::set<std::string> existing;
    std::set<std::string> refuseTrash;
    bool writable = true;
    bool copySucceeds = true;

private:
    Calls& log_;
};

class RecordingSystem : public InstallSystem {
public:
    explicit RecordingSystem(Calls& log)
        : log_(log)
    {
    }

    void terminateRunningInstances(const std::string& path) override { log_.push_back("terminate " + path); }
    void launch(const std::string& path) override { log_.push_back("launch " + path); }
    void detachImageLater(const std::string& volume) override { log_.push_back("detach " + volume); }
    void reveal(const std::string& app, const std::string& folder) override
    {
        log_.push_back("reveal " + app + " in " + folder);
    }

private:
    Calls& log_;
};

// Every test starts with an empty log and a mover on /Applications; with no bundle name given the
// destination is target_.
class AppMoverTest : public ::testing::Test {
protected:
    const std::string target_ = "/Applications/Layout Vantrel.app";

    Calls calls_;
    // Declared after calls_ so the log they keep a reference to already exists, and before mover_,
    // which takes references to both.
    RecordingFileSystem fileSystem_{calls_};
    RecordingSystem system_{calls_};
    AppMover mover_{fileSystem_, system_, "/Applications"};
};

TEST_F(AppMoverTest, MovesFromDownloadsAndTrashesTheOldCopy)
{
    const std::string app = "/home/u/Downloads/Layout Vantrel.app";
    fileSystem_.existing = {app};

    EXPECT_EQ(mover_.move(app, MoveSource::downloads), MoveResult::moved(target_));
    EXPECT_EQ(calls_, (Calls{
                         "writable /Applications",
                         "exists " + target_,
                         "copy " + app + " -> " + target_,
                         "launch " + target_,
                         "trash " + app,
                     }));
    // After the move only the destination remains, since the Downloads copy was trashed.
    EXPECT_EQ(fileSystem_.existing, std::set<std::string>{target_});
}

TEST_F(AppMoverTest, FailingToTrashTheOldCopyStillCountsAsMoved)
{
    const std::string app = "/home/u/Desktop/Layout Vantrel.app";
    fileSystem_.existing = {app};
    fileSystem_.refuseTrash = {app};

    const auto result = mover_.move(app, MoveSource::desktop);
    EXPECT_EQ(result, MoveResult::moved(target_));
    EXPECT_EQ(result.destination(), target_);
    EXPECT_EQ(result.failure(), std::nullopt);
    // Trashing the source is the last step, after launch, so its failure cannot undo the move.
    EXPECT_EQ(calls_.back(), "trash " + app);
}

TEST_F(AppMoverTest, ReplacesARunningOlderCopy)
{
    const std::string app = "/home/u/Downloads/Layout Vantrel.app";
    fileSystem_.existing = {app, target_};

    EXPECT_EQ(mover_.move(app, MoveSource::downloads), MoveResult::moved(target_));
    // The older copy is terminated before it is trashed, and trashed before the copy, which would
    // otherwise fail on the existing path.
    EXPECT_EQ(calls_, (Calls{
                         "writable /Applications",
                         "exists " + target_,
                         "terminate " + target_,
                         "trash " + target_,
                         "copy " + app + " -> " + target_,
                         "launch " + target_,
                         "trash " + app,
                     }));
}

TEST_F(AppMoverTest, EjectsTheDiskImageAfterLaunching)
{
    const std::string app = "/Volumes/Disk/Layout Vantrel.app";
    fileSystem_.existing = {app};

    EXPECT_EQ(mover_.move(app, MoveSource::mountedImage), MoveResult::moved(target_));
    // A bundle from a mounted image is not trashed; after launching, the detach is asked for the
    // volume, the bundle's folder.
    EXPECT_EQ(calls_, (Calls{
                         "writable /Applications",
                         "exists " + target_,
                         "copy " + app + " -> " + target_,
                         "launch " + target_,
                         "detach /Volumes/Disk",
                     }));
    EXPECT_TRUE(fileSystem_.existing.contains(app));
}

TEST_F(AppMoverTest, LeavesATranslocatedCopyAlone)
{
    const std::string app = "/private/var/folders/T/AppTranslocation/1/d/Layout Vantrel.app";
    fileSystem_.existing = {app};

    // A translocated bundle is neither trashed nor detached: launch is the last call and the
    // source stays.
    EXPECT_EQ(mover_.move(app, MoveSource::translocated), MoveResult::moved(target_));
    EXPECT_EQ(calls_.back(), "launch " + target_);
    EXPECT_TRUE(fileSystem_.existing.contains(app));
}

// Every failure reveals the bundle next to the destination folder, launches nothing and leaves
// the old copy where it is.
TEST_F(AppMoverTest, FailuresRevealTheBundleAndStop)
{
    const std::string app = "/home/u/Downloads/Layout Vantrel.app";
    const std::string reveal = "reveal " + app + " in /Applications";
    struct Case {
        const char* name;
        bool writable;
        bool olderCopy;
        bool trashRefused;
        bool copySucceeds;
        MoveFailure expected;
        Calls calls;
    };
    // Each case shows where the sequence stops: an unwritable folder stops before any exists
    // check, a refused trash of the older copy stops before copying, and a failed copy stops
    // before launch; each ends with the reveal.
    const std::vector<Case> cases = {
        {"destination not writable", false, false, false, true, MoveFailure::notWritable,
         {"writable /Applications", reveal}},
        {"older copy cannot be trashed", true, true, true, true, MoveFailure::couldNotReplace,
         {"writable /Applications", "exists " + target_, "terminate " + target_, "trash " + target_,
          reveal}},
        {"copy fails", true, false, false, false, MoveFailure::copyFailed,
         {"writable /Applications", "exists " + target_, "copy " + app + " -> " + target_, reveal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls_.clear();
        // The fixture's file system is shared by every iteration, so its state is reset for each
        // case.
        fileSystem_.existing = {app};
        if (c.olderCopy)
            fileSystem_.existing.insert(target_);
        fileSystem_.refuseTrash = c.trashRefused ? std::set<std::string>{target_} : std::set<std::string>{};
        fileSystem_.writable = c.writable;
        fileSystem_.copySucceeds = c.copySucceeds;

        const auto result = mover_.move(app, MoveSource::downloads);
        EXPECT_EQ(result, MoveResult::failed(c.expected));
        EXPECT_EQ(result.destination(), std::nullopt);
        EXPECT_EQ(calls_, c.calls);
        EXPECT_TRUE(fileSystem_.existing.contains(app));
    }
}

TEST(AppMoverDestinationTest, JoinsFolderAndBundleName)
{
    Calls calls;
    RecordingFileSystem fileSystem(calls);
    RecordingSystem system(calls);
    EXPECT_EQ(AppMover(fileSystem, system, "/Applications").destination(),
              "/Applications/Layout Vantrel.app");
    // A trailing slash on the folder does not double the separator, and the given name gets the
    // .app suffix.
    EXPECT_EQ(AppMover(fileSystem, system, "/Applications/", "Other").destination(),
              "/Applications/Other.app");
    EXPECT_EQ(AppMover(fileSystem, system, "/home/u/Applications", "Other").destination(),
              "/home/u/Applications/Other.app");
}

TEST(MoveResultTest, EqualityComparesDestinationOrFailure)
{
    EXPECT_EQ(MoveResult::moved("/a"), MoveResult::moved("/a"));
    EXPECT_NE(MoveResult::moved("/a"), MoveResult::moved("/b"));
    EXPECT_EQ(MoveResult::failed(MoveFailure::copyFailed), MoveResult::failed(MoveFailure::copyFailed));
    EXPECT_NE(MoveResult::failed(MoveFailure::copyFailed), MoveResult::failed(MoveFailure::notWritable));
    // A moved result never equals a failed one.
    EXPECT_NE(MoveResult::moved("/a"), MoveResult::failed(MoveFailure::copyFailed));
}

} // namespace
} // namespace vantrel::core
