/*
 * Checks the text helpers through tables of cases. They cover trimming with the default set and
 * with blanks only, canonical equality, case-insensitive equality and the standard ordering. Each
 * table row runs under SCOPED_TRACE, so a failing row names its own input.
 */
#include "core/text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core::text {
namespace {

TEST(TextTest, TrimsWhiteSpaceAndLineBreaksAtBothEnds)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // The rows cover ASCII controls, Unicode spaces and separators at both ends, runs of space
    // inside that must survive, and inputs that are empty or only white space.
    const std::vector<Case> cases = {
        {"  Work  ", "Work"},
        {"\t\n\v\f\rWork\r\n", "Work"},
        {"\u3000作業\u3000", "作業"},             // ideographic space
        {"\u0085\u2028Desk\u2029\u00A0", "Desk"}, // NEL, line and paragraph separators, NBSP
        {"\u2003in  between\u200A", "in  between"},
        {"   ", ""},
        {"", ""},
        {"\u200BWork", "\u200BWork"}, // zero-width space is not white space
    };
    for (const auto& c : cases) {
        // The trace shows the raw input, which tells apart rows whose strings differ only in
        // invisible characters.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trimmed(c.input), c.expected);
    }
}

TEST(TextTest, TrimmingBlanksKeepsLineBreaks)
{
    // Under blanks, the tab, the ideographic space and NBSP are removed along with the plain
    // spaces.
    EXPECT_EQ(trimmed(" \t\u3000cmd\u00A0 ", TrimSet::blanks), "cmd");
    // Blanks exclude line breaks, so the newlines at both ends survive untouched.
    EXPECT_EQ(trimmed("\ncmd\n", TrimSet::blanks), "\ncmd\n");
    // A string of blanks only trims to empty, as in the default set.
    EXPECT_EQ(trimmed(" \t ", TrimSet::blanks), "");
}

TEST(TextTest, EqualityIsCanonicalEquivalence)
{
    // Precomposed é and e followed by a combining acute share one canonical form, so they compare
    // equal.
    EXPECT_TRUE(canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_TRUE(canonicallyEqual("Desk", "Desk"));
    // Canonical equality keeps case, so D and d differ.
    EXPECT_FALSE(canonicallyEqual("Desk", "desk"));
    EXPECT_FALSE(canonicallyEqual("\uFF21", "A")); // no width folding
}

TEST(TextTest, CaseInsensitiveComparisonFoldsCaseOnly)
{
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"Work", "wORK", true},
        {"Stra\u00DFe", "STRASSE", true},       // full case folding
        {"\u00C9cran", "e\u0301CRAN", true},    // canonical equivalence too
        {"\u00E9cran", "ecran", false},         // diacritics are not folded
        {"\uFF37ork", "Work", false},           // nor width
        {"", "", true},
        {"a", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal);
    }
}

TEST(TextTest, StandardOrderingIsCodePointOrderOfCanonicalForms)
{
    // 'B' is U+0042 and 'a' is U+0061, so B sorts first; a case-insensitive order would put a
    // first.
    EXPECT_LT(standardCompare("B", "a"), 0); // code points, not case-insensitive
    EXPECT_LT(standardCompare("a", "b"), 0);
    // Both sides normalise to one form, so the result is exactly 0.
    EXPECT_EQ(standardCompare("caf\u00E9", "cafe\u0301"), 0);
    // 'z' is U+007A, below é at U+00E9.
    EXPECT_LT(standardCompare("z", "\u00E9"), 0);
    // As code points U+1F600 is above U+FFFD, while a UTF-16 unit comparison would see the high
    // surrogate 0xD83D and put it below 0xFFFD.
    EXPECT_GT(standardCompare("\U0001F600", "\uFFFD"), 0); // beyond the BMP sorts last
    // The empty string sorts before any non-empty one.
    EXPECT_TRUE(standardLess("", "a"));
}

} // namespace
} // namespace vantrel::core::text
