#include "core/windows/BundleIdSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::core {
namespace {

TEST(BundleIdSetTest, ListedUnderTheLimitsSpellingIgnoringAsciiCase)
{
    const BundleIdSet saved{"XTerm", "org.gnome.TextEditor", "firefox-esr", "Émacs"};
    struct Case {
        std::string applicationId;
        std::optional<std::string> listedAs;
    };
    const Case cases[] = {
        {"XTerm", "XTerm"},
        {"xterm", "XTerm"},
        {"XTERM", "XTerm"},
        {"org.gnome.texteditor", "org.gnome.TextEditor"},
        {"firefox-esr", "firefox-esr"},
        {"firefox", std::nullopt},
        {"xterm2", std::nullopt},
        {"", std::nullopt},
        // Only ASCII letters fold: other scripts' cases are different names.
        {"émacs", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applicationId);
        EXPECT_EQ(listedBundleID(saved, c.applicationId), c.listedAs);
    }
    // No limit: every application, as it is.
    EXPECT_EQ(listedBundleID(std::nullopt, "xterm"), "xterm");
    // The exact spelling wins where the limit holds both.
    EXPECT_EQ(listedBundleID(BundleIdSet{"XTerm", "xterm"}, "xterm"), "xterm");
}

} // namespace
} // namespace vantrel::core
