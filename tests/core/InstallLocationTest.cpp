#include "core/install/InstallLocation.h"
#include "core/install/MovePromptSettings.h"
#include "tests/fakes/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {
using fakes::MemoryDefaults;

namespace fs = std::filesystem;

TEST(InstallLocationTest, EvaluatesThePathByTheFirstRuleThatHolds)
{
    struct Case {
        std::string app;
        std::string home;
        InstallStatus expected;
    };
    const auto ok = InstallStatus::ok();
    const auto offer = InstallStatus::offerMove;
    const std::vector<Case> cases = {
        {"/Applications/A.app", "/Users/u", ok},
        {"/Users/u/Applications/A.app", "/Users/u", ok},
        {"/Users/u/Downloads/A.app", "/Users/u", offer(MoveSource::downloads)},
        {"/Users/u/Downloads/sub/A.app", "/Users/u", offer(MoveSource::downloads)},
        {"/Users/u/Desktop/A.app", "/Users/u", offer(MoveSource::desktop)},
        {"/Volumes/Disk/A.app", "/Users/u", offer(MoveSource::mountedImage)},
        {"/Users/u/Documents/A.app", "/Users/u", ok},
        {"/opt/A.app", "/Users/u", ok},
        // Translocation is tried first, even on a mounted image or in Applications.
        {"/Volumes/Disk/AppTranslocation/X/d/A.app", "/Users/u", offer(MoveSource::translocated)},
        {"/private/var/folders/xy/T/AppTranslocation/1234/d/A.app", "/Users/u",
         offer(MoveSource::translocated)},
        // An Applications folder on another volume is still a mounted image.
        {"/Volumes/Disk/Applications/A.app", "/Users/u", offer(MoveSource::mountedImage)},
        // The slash after each folder name is part of the prefix.
        {"/ApplicationsOld/A.app", "/Users/u", ok},
        {"/VolumesX/A.app", "/Users/u", ok},
        {"/Users/u/DownloadsOld/A.app", "/Users/u", ok},
        {"/Users/uv/Downloads/A.app", "/Users/u", ok},
        // Comparisons are case-sensitive.
        {"/Users/u/downloads/A.app", "/Users/u", ok},
        // Paths are standardised before they are compared.
        {"/Users/u/Downloads/../Applications/A.app", "/Users/u", ok},
        {"/Users/u/./Desktop//A.app/", "/Users/u/", offer(MoveSource::desktop)},
        {"/Applications/../Users/u/Downloads/A.app", "/Users/u", offer(MoveSource::downloads)},
        {"/Users/u/Downloads/A.app", "/Users/x/../u", offer(MoveSource::downloads)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app + " with home " + c.home);
        EXPECT_EQ(InstallLocation::evaluate(c.app, c.home), c.expected);
    }
}

// The user's own folders, as the desktop names them, replace the English names.
TEST(InstallLocationTest, UsesTheUsersOwnDownloadAndDesktopFolders)
{
    struct Case {
        std::string app;
        UserFolders folders;
        InstallStatus expected;
    };
    const auto ok = InstallStatus::ok();
    const auto offer = InstallStatus::offerMove;
    const UserFolders japanese{{"/home/u/ダウンロード", "/home/u/Downloads"}, {"/home/u/デスクトップ", "/home/u/Desktop"}};
    const std::vector<Case> cases = {
        {"/home/u/ダウンロード/A.app", japanese, offer(MoveSource::downloads)},
        {"/home/u/デスクトップ/A.app", japanese, offer(MoveSource::desktop)},
        {"/home/u/Downloads/A.app", japanese, offer(MoveSource::downloads)},
        {"/home/u/ダウンロード済み/A.app", japanese, ok},
        {"/home/u/Applications/A.app", japanese, ok},
        // A folder elsewhere than in the home folder, written with a trailing slash.
        {"/data/dl/A.app", {{"/data/dl/"}, {}}, offer(MoveSource::downloads)},
        // Only the folders given count: without the English name, ~/Downloads is an ordinary place.
        {"/home/u/Downloads/A.app", {{"/home/u/ダウンロード"}, {}}, ok},
        // A folder turned off (the home itself), the root and relative names never match.
        {"/home/u/Documents/A.app", {{"/home/u"}, {"/home/u/"}}, ok},
        {"/home/u/Documents/A.app", {{"/"}, {}}, ok},
        {"/home/u/Documents/A.app", {{"Documents"}, {""}}, ok},
        // The Applications folders still come first.
        {"/home/u/ダウンロード/Applications/A.app", japanese, offer(MoveSource::downloads)},
        {"/home/u/Applications/A.app", {{"/home/u/Applications"}, {}}, ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        EXPECT_EQ(InstallLocation::evaluate(c.app, "/home/u", c.folders), c.expected);
    }
    EXPECT_EQ(InstallLocation::evaluate("/home/u/Downloads/A.app", "/home/u"), offer(MoveSource::downloads))
        << "without the user's folders the English names count";
}

// A symbolic link counts as installed when it points into an Applications folder; otherwise it
// is judged by where the link itself lives.
TEST(InstallLocationTest, SymbolicLinksIntoApplicationsAreOk)
{
    std::error_code error;
    const fs::path home =
        fs::canonical(fs::temp_directory_path()) / ("vantrel-install-" + std::to_string(::getpid()));
    fs::remove_all(home, error);
    fs::create_directories(home / "Applications" / "A.app");
    fs::create_directories(home / "Documents" / "B.app");
    fs::create_directories(home / "Downloads");
    fs::create_directory_symlink(home / "Applications" / "A.app", home / "Downloads" / "A.app");
    fs::create_directory_symlink(home / "Documents" / "B.app", home / "Downloads" / "B.app");
    // A link in a parent folder is resolved too.
    fs::create_directory_symlink(home / "Applications", home / "Desktop");

    EXPECT_EQ(InstallLocation::evaluate((home / "Downloads" / "A.app").string(), home.string()),
              InstallStatus::ok());
    EXPECT_EQ(InstallLocation::evaluate((home / "Downloads" / "B.app").string(), home.string()),
              InstallStatus::offerMove(MoveSource::downloads));
    EXPECT_EQ(InstallLocation::evaluate((home / "Desktop" / "A.app").string(), home.string()),
              InstallStatus::ok());
    fs::remove_all(home, error);
}

TEST(InstallLocationTest, VolumeRootIsTheFolderDirectlyBelowVolumes)
{
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"/Volumes/Disk/A.app", "/Volumes/Disk"},
        {"/Volumes/Disk", "/Volumes/Disk"},
        {"/Volumes/My Disk/sub/A.app/", "/Volumes/My Disk"},
        {"/Volumes", std::nullopt},
        {"/Volumes/", std::nullopt},
        {"/Users/u/A.app", std::nullopt},
        {"/VolumesX/Disk/A.app", std::nullopt},
        {"/Users/Volumes/Disk/A.app", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(InstallLocation::volumeRoot(c.path), c.expected);
    }
}

TEST(MovePromptSettingsTest, AsksOnlyForOfferedMovesUntilSuppressed)
{
    MemoryDefaults defaults;
    MovePromptSettings settings(defaults);
    const auto offer = InstallStatus::offerMove(MoveSource::downloads);

    EXPECT_FALSE(settings.suppressed());
    EXPECT_FALSE(settings.shouldAsk(InstallStatus::ok()));
    EXPECT_TRUE(settings.shouldAsk(offer));

    settings.setSuppressed(true);
    EXPECT_TRUE(defaults.values.at("suppressMoveToApplications"));
    EXPECT_FALSE(settings.shouldAsk(offer));
    EXPECT_FALSE(MovePromptSettings(defaults).shouldAsk(InstallStatus::offerMove(MoveSource::mountedImage)));
}

TEST(InstallStatusTest, EqualityComparesTheSource)
{
    EXPECT_EQ(InstallStatus::ok(), InstallStatus::ok());
    EXPECT_EQ(InstallStatus::offerMove(MoveSource::desktop), InstallStatus::offerMove(MoveSource::desktop));
    EXPECT_NE(InstallStatus::offerMove(MoveSource::desktop), InstallStatus::offerMove(MoveSource::downloads));
    EXPECT_NE(InstallStatus::offerMove(MoveSource::desktop), InstallStatus::ok());
}

} // namespace
} // namespace vantrel::core
