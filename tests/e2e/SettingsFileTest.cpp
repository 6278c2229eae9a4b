// The tray application's settings file as the command line reads it.
#include "cli/SettingsFile.h"

#include <gtest/gtest.h>

namespace vantrel::cli {
namespace {

TEST(SettingsFileTest, ReadsBooleansTheWayQSettingsDoes)
{
    struct Case {
        std::string text;
        std::optional<bool> expected;
    };
    // Each row pairs a settings text with the expected read: quotes, letter case, spaces and CRLF
    // are tolerated, and the later duplicate wins. A near-miss key, a key in another section, a
    // commented line, a key before any section, or empty text gives nullopt rather than false.
    const std::vector<Case> cases{
        {"[General]\ncrossDesktopApply=true\n", true},
        {"[General]\r\ncrossDesktopApply = false\r\n", false},
        {"[General]\ncrossDesktopApply=\"true\"\n", true},
        {"[General]\ncrossDesktopApply=TRUE\n", true},
        {"[General]\ncrossDesktopApply=0\n", false},
        {"[General]\ncrossDesktopApply=\n", false},
        {"[General]\ncrossDesktopApply=1\n", true},
        {"[General]\ncrossDesktopApply=false\ncrossDesktopApply=true\n", true},
        {"[General]\ncrossDesktopApplyX=true\n", std::nullopt},
        {"[Other]\ncrossDesktopApply=true\n[General]\nonboardingCompleted=true\n", std::nullopt},
        {"; crossDesktopApply=true\n[General]\n# crossDesktopApply=true\n", std::nullopt},
        {"crossDesktopApply=true\n", std::nullopt}, // before any section
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the failing case's text is printed with it.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingsFile::boolValue(c.text, "General", "crossDesktopApply"), c.expected);
    }
}

TEST(SettingsFileTest, MissingFileReadsFalse)
{
    // A settings file that cannot be read counts as false.
    EXPECT_FALSE(SettingsFile::generalBool("/nonexistent/Vantrel.conf", "crossDesktopApply"));
}

} // namespace
} // namespace vantrel::cli
