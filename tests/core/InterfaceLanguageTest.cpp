/*
 * Checks how the interface language is chosen. interfaceLanguage scans a preference list and
 * returns "en" only when an English tag comes before any Japanese one, and "ja" otherwise,
 * including for "C" and an empty list. environmentLanguages builds that list from the environment.
 * A non-empty LANGUAGE is split on colons with empty parts dropped; otherwise the first non-empty
 * value of LC_ALL, LC_MESSAGES and LANG is used whole.
 */
#include "core/text/InterfaceLanguage.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::core::text {
namespace {

TEST(InterfaceLanguageTest, EnglishOnlyWhenItComesBeforeJapanese)
{
    struct Case {
        const char* what;
        std::vector<std::string> languages;
        std::string expected;
    };
    // Tags are matched on the language part alone, whatever the case, region, encoding or
    // modifier, so "eo" is not English and languages other than these two are skipped.
    const std::vector<Case> cases = {
        {"English (LANG=en_US.UTF-8)", {"en-US", "en-Latn-US", "en"}, "en"},
        {"Japanese", {"ja-JP", "ja-Jpan-JP", "ja"}, "ja"},
        {"C locale", {"C"}, "ja"},
        {"none", {}, "ja"},
        {"LANGUAGE=ja:en", {"ja", "en"}, "ja"},
        {"LANGUAGE=en:ja", {"en", "ja"}, "en"},
        {"French, then English", {"fr-FR", "fr", "en-GB"}, "en"},
        {"German, then Japanese", {"de-DE", "ja-JP", "en"}, "ja"},
        {"locale names", {"en_GB.UTF-8"}, "en"},
        {"modifier", {"ja_JP@euro"}, "ja"},
        {"upper case", {"EN"}, "en"},
        {"a language starting like en", {"eo", "ja"}, "ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(interfaceLanguage(c.languages), c.expected);
    }
}

// As QLocale::uiLanguages reads them: $LANGUAGE alone when set, else the first locale variable.
TEST(InterfaceLanguageTest, ReadsTheLanguagesAsQtDoes)
{
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        std::vector<std::string> expected;
    };
    // A non-empty LANGUAGE wins even over LC_ALL=C, and an empty variable counts as unset.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, "en_US.UTF-8", {"en_US.UTF-8"}},
        {std::nullopt, "ja_JP.UTF-8", "de_DE", "en_US", {"ja_JP.UTF-8"}},
        {std::nullopt, "", "de_DE", "en_US", {"de_DE"}},
        {"ja:en", std::nullopt, std::nullopt, "en_US.UTF-8", {"ja", "en"}},
        {"de::en:", "C", std::nullopt, std::nullopt, {"de", "en"}},
        {"", std::nullopt, std::nullopt, "C.UTF-8", {"C.UTF-8"}},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.value_or("(unset)") + " / " + c.lang.value_or("(unset)"));
        // Each variable is set for this iteration, std::nullopt standing for unset, as the last
        // case with nothing set and an empty result shows.
        const vantrel::testing::ScopedEnv language("LANGUAGE", c.language);
        const vantrel::testing::ScopedEnv lcAll("LC_ALL", c.lcAll);
        const vantrel::testing::ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        const vantrel::testing::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(environmentLanguages(), c.expected);
    }
}

} // namespace
} // namespace vantrel::core::text
