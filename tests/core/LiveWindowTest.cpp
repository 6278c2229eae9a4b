/*
 * Tests two parts of LiveWindow. pid() reads a process id from the window id text, and == compares
 * every field, with titles matched under Unicode canonical equivalence.
 */
#include "core/windows/WindowBackend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::core {
namespace {

TEST(LiveWindowTest, PidIsReadFromTheFirstNonEmptyPieceOfTheId)
{
    struct Case {
        std::string id;
        std::optional<std::int32_t> pid;
    };
    // Empty pieces before the first number are skipped. That piece must be an optional single sign
    // followed only by ASCII decimal digits, and it must fit in a signed 32-bit value. Spaces,
    // letters, hex prefixes, a doubled sign and non-ASCII digits all give no pid.
    const Case cases[] = {
        {"412:2", 412},
        {":412:", 412},
        {"::412::7", 412},
        {"+7:0", 7},
        {"-3:1", -3},
        {"412", 412},
        {"0:0", 0},
        {"2147483647:0", 2147483647},
        {"-2147483648:0", -2147483647 - 1},
        {"2147483648:0", std::nullopt},
        {"-2147483649:0", std::nullopt},
        {"99999999999999999999999:0", std::nullopt},
        {"abc:1", std::nullopt},
        {"", std::nullopt},
        {":::", std::nullopt},
        {"+:1", std::nullopt},
        {"-:1", std::nullopt},
        {"+-3:1", std::nullopt},
        {" 412:1", std::nullopt},
        {"412 :1", std::nullopt},
        {"41a2:1", std::nullopt},
        {"0x1f:1", std::nullopt},
        {"\xd9\xa4:1", std::nullopt}, // ARABIC-INDIC DIGIT FOUR is not an ASCII digit
        {"window-0x400001:0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id \"" + c.id + "\"");
        LiveWindow window{c.id, "org.example.App", "App", "", {}};
        EXPECT_EQ(window.pid(), c.pid);
    }
}

TEST(LiveWindowTest, EqualityComparesEveryFieldWithTextsByCanonicalEquivalence)
{
    const LiveWindow base{"1:0", "org.example.App", "App", "caf\xc3\xa9", {1, 2, 3, 4}};
    LiveWindow decomposed = base;
    decomposed.title = "cafe\xcc\x81"; // e + COMBINING ACUTE ACCENT
    // The precomposed é and e followed by a combining accent are canonically equivalent, so the
    // two windows compare equal although their bytes differ.
    EXPECT_EQ(base, decomposed);

    LiveWindow moved = base;
    // A change of half a unit in the frame alone makes the windows differ.
    moved.frame.x = 1.5;
    EXPECT_NE(base, moved);
    LiveWindow otherId = base;
    otherId.id = "1:1";
    EXPECT_NE(base, otherId);
}

} // namespace
} // namespace vantrel::core
