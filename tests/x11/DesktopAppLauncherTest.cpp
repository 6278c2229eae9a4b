/*
 * Checks that the launcher finds desktop entries by id and starts them as a plain program. SetUp
 * points the XDG data variables at a fresh temporary folder, so only entries the test writes under
 * its applications folder can be found. Each entry runs a shell recorder that writes its startup
 * id and arguments to an output file named after the entry. The test then waits for that file and
 * compares its text. The last test checks which ids give noDesktopEntry, refused or failed instead
 * of started.
 */
#include "platform/x11/DesktopAppLauncher.h"

#include "platform/common/DesktopEntries.h"
#include "tests/x11/SharedDesktopTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vantrel::x11 {
namespace {

namespace fs = std::filesystem;
using core::LaunchResult;

// Called only after recorded() has seen the file exist, so the stream reads a complete file.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Desktop entries in a private XDG data folder, and a program that writes down how it was started.
class DesktopAppLauncherTest : public SharedDesktopTest {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer,
        // which std::string::data() is.
        std::string pattern = (fs::temp_directory_path() / "vantrel-launcher-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "data" / "applications");
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        // This folder is never created, so system-wide entries stay out of reach and only those
        // under data/applications count.
        setenv("XDG_DATA_DIRS", (root_ / "no-system-data").c_str(), 1);
        // The recorder takes the output path as its first argument, shifts it away and records the
        // rest. It writes to a .part file and renames it, so the output appears only when complete
        // and recorded() never reads half a file.
        std::ofstream(root_ / "record.sh") << "#!/bin/sh\nout=\"$1\"\nshift\n"
                                             "{ echo \"id=$DESKTOP_STARTUP_ID\"; echo \"count=$#\"; "
                                             "for a in \"$@\"; do echo \"arg=$a\"; done; } > \"$out.part\"\n"
                                             "mv \"$out.part\" \"$out\"\n";
        // Owner read, write and execute is enough for the launcher to run the script directly.
        fs::permissions(root_ / "record.sh", fs::perms::owner_all);
    }
    void TearDown() override
    {
        // Unset so that suites running later in the same process do not look in a removed folder.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
        fs::remove_all(root_);
    }

    // An entry that runs the recorder, writing to `<root>/<file stem>.out`.
    fs::path addEntry(const std::string& fileName, const std::string& extraArguments,
                      const std::string& extraKeys = "")
    {
        // For example "org.example.noted.desktop" has the stem "org.example.noted" and records to
        // "<root>/org.example.noted.out".
        const fs::path out = root_ / (fs::path(fileName).stem().string() + ".out");
        // Extra keys go after the Exec line, so each must end with its own line feed.
        std::ofstream(root_ / "data" / "applications" / fileName)
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << (root_ / "record.sh").string() << " "
            << out.string() << " " << extraArguments << "\n" << extraKeys;
        return out;
    }

    // What the recorder wrote, once it has.
    std::optional<std::string> recorded(const fs::path& out)
    {
        // waitUntil gives up after its default timeout, and the callers assert on the empty
        // result.
        if (!testing::VirtualDesktop::waitUntil([&] { return fs::exists(out); }))
            return std::nullopt;
        return contentOf(out);
    }

    fs::path root_;
};

TEST_F(DesktopAppLauncherTest, RunsTheEntryWithoutAShellAndWithoutFieldCodes)
{
    // Words that a shell would act on reach the program as they are; %U and %f expand to nothing.
    const fs::path marker = root_ / "marker";
    // The doubled backslash in the file leaves a bare $ once the entry's escapes are undone, so
    // the argument must arrive as literal text.
    const fs::path out = addEntry("recorder.desktop", "%U \"a b\" \";\" \"\\\\$(touch " + marker.string() + ")\" %f");
    // Without a connection there is nothing to announce on, so the recorded startup id is empty
    // ("id=").
    DesktopAppLauncher launcher(nullptr);

    EXPECT_EQ(launcher.launch("Recorder"), LaunchResult::started) << "found by the lower-case id";

    const auto text = recorded(out);
    ASSERT_TRUE(text);
    // count=3 shows that %U and %f were dropped rather than passed as empty arguments.
    EXPECT_EQ(*text, "id=\ncount=3\narg=a b\narg=;\narg=$(touch " + marker.string() + ")\n");
    // The marker would exist only if a shell had run the command substitution.
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(DesktopAppLauncherTest, AnnouncesTheStartOnTheDisplayWhenTheEntryAsksForIt)
{
    const fs::path out = addEntry("org.example.noted.desktop", "", "StartupNotify=true\nStartupWMClass=Noted\n");
    // This launch gets the shared connection, which it needs to announce the start on the display.
    DesktopAppLauncher launcher(connection);

    EXPECT_EQ(launcher.launch("Noted"), LaunchResult::started) << "found through StartupWMClass";

    const auto text = recorded(out);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("id=layout-vantrel/")) << *text;
    EXPECT_NE(text->find("_TIME"), std::string::npos) << *text;
}

TEST_F(DesktopAppLauncherTest, OnlyEntriesOfTheApplicationsFoldersAreStarted)
{
    addEntry("recorder.desktop", "");
    // Hidden=true makes the entry count as absent, so "gone" gives noDesktopEntry below.
    addEntry("gone.desktop", "", "Hidden=true\n");
    std::ofstream(root_ / "data" / "applications" / "self.desktop")
        << "[Desktop Entry]\nType=Application\nName=Self\nExec=vantrelctl list\n";
    std::ofstream(root_ / "data" / "applications" / "broken.desktop")
        << "[Desktop Entry]\nType=Application\nName=Broken\nExec=" << (root_ / "no-such-program").string() << "\n";
    // This file sits beside the data folder, not inside applications, so no id may reach it.
    std::ofstream(root_ / "outside.desktop") << "[Desktop Entry]\nType=Application\nName=Outside\nExec=true\n";
    DesktopAppLauncher launcher(nullptr);

    // Parent paths, absolute paths, subfolders, a leading dot, an embedded NUL and the empty id
    // all must miss. The length-10 string keeps the NUL and the trailing x. "self" runs vantrelctl
    // and is refused, while "broken" names a missing program and fails to start.
    const std::pair<std::string, LaunchResult> cases[] = {
        {"Unknown", LaunchResult::noDesktopEntry},
        {"gone", LaunchResult::noDesktopEntry},
        {"../outside", LaunchResult::noDesktopEntry},
        {(root_ / "outside").string(), LaunchResult::noDesktopEntry},
        {"sub/recorder", LaunchResult::noDesktopEntry},
        {".recorder", LaunchResult::noDesktopEntry},
        {std::string("recorder\0x", 10), LaunchResult::noDesktopEntry},
        {"", LaunchResult::noDesktopEntry},
        {"self", LaunchResult::refused},
        {"broken", LaunchResult::failed},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(launcher.launch(id), expected);
    }
    // The lookup resolves a bare id to its file under XDG_DATA_HOME.
    EXPECT_EQ(platform::DesktopEntries::desktopFile("recorder"), root_ / "data" / "applications" / "recorder.desktop");
}

} // namespace
} // namespace vantrel::x11
