/*
 * Checks how DesktopEntries reads a desktop entry's text: localizedName picks the Name key of the
 * main group that best matches a locale, and messageLocale picks the locale from the environment.
 * The cases pin the lookup order, the groups and keys that are ignored, and the precedence of the
 * environment variables.
 */
#include "platform/common/DesktopEntries.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel::platform {
namespace {

// Holds a main group with Name keys for several locales and a second action group whose Japanese
// name must never be chosen.
constexpr const char* entry = R"([Desktop Entry]
Type=Application
# a comment
Name=Text Editor
Name[de]=Texteditor
Name[ja]=テキストエディター
Name[sr@latin]=Uređivač teksta
Name[pt_BR]=Editor de texto
Name[pt]=Editor de textos

[Desktop Action new-window]
Name[ja]=新しいウィンドウ
)";

TEST(DesktopEntriesTest, PicksTheNameForTheLocale)
{
    struct Case {
        std::string locale;
        std::string expected;
    };
    // Each locale carries an encoding or modifier: de_AT@euro finds Name[de], sr_RS@latin keeps
    // its modifier and finds Name[sr@latin], pt_PT falls back to Name[pt], and French or an empty
    // locale get the plain Name.
    const std::vector<Case> cases = {
        {"ja_JP.UTF-8", "テキストエディター"},
        {"de_AT@euro", "Texteditor"},
        {"sr_RS@latin", "Uređivač teksta"},
        {"pt_BR.UTF-8", "Editor de texto"},
        {"pt_PT", "Editor de textos"},
        {"fr_FR.UTF-8", "Text Editor"},
        {"", "Text Editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(DesktopEntries::localizedName(entry, c.locale), c.expected);
    }
}

TEST(DesktopEntriesTest, ReadsOnlyTheMainGroupAndHonoursHidden)
{
    EXPECT_FALSE(DesktopEntries::localizedName("[Other]\nName=Nope\n", ""));
    EXPECT_FALSE(DesktopEntries::localizedName("[Desktop Entry]\nName=Gone\nHidden=true\n", ""));
    // Spaces around the equals sign and at the end are dropped, and the escape \s becomes a space.
    EXPECT_EQ(DesktopEntries::localizedName("[Desktop Entry]\nName = Spaced\\sOut \n", ""), "Spaced Out");
}

TEST(DesktopEntriesTest, MessageLocaleFollowsTheEnvironmentOrder)
{
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Saves and clears the three variables so the locale the run started with cannot leak in; the
    // loop at the end puts them back.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(DesktopEntries::messageLocale(), "de_DE.UTF-8");
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    EXPECT_EQ(DesktopEntries::messageLocale(), "ja_JP.UTF-8");
    setenv("LC_ALL", "C", 1);
    // LC_ALL wins over the other two, and the C locale comes back as an empty string.
    EXPECT_EQ(DesktopEntries::messageLocale(), "");
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

} // namespace
} // namespace vantrel::platform
