#include "platform/x11/TextProperty.h"

#include <gtest/gtest.h>

namespace vantrel::x11 {
namespace {

struct Case {
    std::string label;
    std::string input;
    std::string expected;
};

TEST(TextPropertyTest, ConvertsLatin1)
{
    EXPECT_EQ(TextProperty::latin1ToUtf8("Caf\xE9 \xA9 plain"), "Café © plain");
    EXPECT_EQ(TextProperty::latin1ToUtf8(""), "");
}

TEST(TextPropertyTest, ConvertsCompoundText)
{
    const std::vector<Case> cases = {
        {"ASCII", "xterm", "xterm"},
        {"Latin-1 in GR from the start", "R\xE9sum\xE9", "Résumé"},
        {"Latin-1 designated explicitly", "\x1B-A\xE9t\xE9", "été"},
        {"UTF-8 segment", "a \x1B%G\xE6\x97\xA5\xE6\x9C\xAC\x1B%@ b", "a 日本 b"},
        {"JIS X 0208 in GL becomes one replacement", "x \x1B$(B\x46\x7C\x4B\x5C\x1B(B y", "x \xEF\xBF\xBD y"},
        {"GB 2312 in GR becomes one replacement", "\x1B$)A\xC4\xE3\xBA\xC3!", "\xEF\xBF\xBD!"},
        {"direction markers skipped", "\x9B" "1]abc\x9B]", "abc"},
        {"controls dropped, tab and newline kept", "a\x01\tb\nc\x85", "a\tb\nc"},
        {"cut-off escape", "ok\x1B$", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TextProperty::compoundTextToUtf8(c.input), c.expected);
    }
}

TEST(TextPropertyTest, ReplacesInvalidUtf8)
{
    const std::vector<Case> cases = {
        {"valid", "メモ — ok", "メモ — ok"},
        {"stray continuation", "a\x80z", "a\xEF\xBF\xBDz"},
        {"cut-off sequence", "ab\xE3\x83", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TextProperty::sanitizeUtf8(c.input), c.expected);
    }
}

} // namespace
} // namespace vantrel::x11
