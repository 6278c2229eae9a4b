/*
 * Checks the text property conversions: Latin-1 bytes become UTF-8, and invalid UTF-8 is replaced
 * rather than rejected.
 */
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

TEST(TextPropertyTest, ReplacesInvalidUtf8)
{
    // Each byte that cannot form a valid sequence becomes one replacement sequence, so the
    // two-byte overlong gives two and the three-byte surrogate gives three.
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
