/*
 * Checks KeyCombo's key-name table, its glyph map, conversion from a key event's code and flags,
 * parsing of text such as "cmd+shift+1", the display string, modifier naming, and equality and
 * hashing. Most tests are table-driven, and each row runs under SCOPED_TRACE so a failure names
 * its row. Optional results are compared through describe, so an absent combination prints
 * differently from any present one. The round-trip test ties parse and displayString together:
 * text that displayString produces must parse back to the same combination.
 */
#include "core/shortcuts/KeyCombo.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace vantrel::core {
namespace {

// Flag bits that from and modifierSymbols are expected to ignore, whether they come alone or mixed
// with a real modifier.
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t numericPad = 0x200000;
constexpr std::uint64_t function = 0x800000;
// All four modifier flags of an event together, for rows where every modifier must be reported or
// named.
constexpr std::uint64_t allFour =
    KeyCombo::eventShift | KeyCombo::eventControl | KeyCombo::eventOption | KeyCombo::eventCommand;

// Turns an optional combination into text, code then modifiers, so EXPECT_EQ prints readable
// values on failure and an empty result can never equal any real code.
std::string describe(const std::optional<KeyCombo>& combo)
{
    if (!combo)
        return "nothing";
    return std::to_string(combo->keyCode) + "/" + std::to_string(combo->modifiers);
}

TEST(KeyComboTest, TableHoldsTheFiftyFiveKeysWithDistinctCodes)
{
    const auto& table = KeyCombo::table();
    // Exactly 55 entries are expected, so adding or removing a key means changing this count.
    EXPECT_EQ(table.size(), 55u);
    std::set<std::uint32_t> codes;
    for (const auto& [name, code] : table) {
        SCOPED_TRACE(name);
        // set::insert returns false for a code already seen, so two names sharing one code fail
        // here and the message names the code.
        EXPECT_TRUE(codes.insert(code).second) << "code shared: " << code;
        // Names are stored in lower case only, yet parse accepts mixed-case text, as the Parse
        // rows show.
        for (const char c : name)
            EXPECT_FALSE(c >= 'A' && c <= 'Z');
    }

    // The codes are what the workspace file stores: spot checks of every row.
    const std::vector<std::pair<std::string, std::uint32_t>> known = {
        {"a", 0}, {"b", 11}, {"t", 17}, {"1", 18}, {"6", 22}, {"5", 23}, {"9", 25}, {"0", 29},
        {"o", 31}, {"l", 37}, {"k", 40}, {"m", 46}, {"space", 49}, {"return", 36}, {"tab", 48},
        {"left", 123}, {"up", 126}, {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f5", 96},
        {"f10", 109}, {"f11", 103}, {"f12", 111},
    };
    for (const auto& [name, code] : known) {
        SCOPED_TRACE(name);
        // ASSERT ends the test before table.at can throw for a name that is not in the table.
        ASSERT_TRUE(table.contains(name));
        EXPECT_EQ(table.at(name), code);
    }
}

TEST(KeyComboTest, SymbolsCoverSpaceReturnTabAndArrows)
{
    const auto& symbols = KeyCombo::symbols();
    // Seven glyphs are expected: space, return, tab and the four arrows.
    EXPECT_EQ(symbols.size(), 7u);
    for (const auto& [code, glyph] : symbols) {
        SCOPED_TRACE(glyph);
        bool inTable = false;
        // The table is keyed by name, so each glyph's code is searched for among all of the
        // table's values.
        for (const auto& entry : KeyCombo::table())
            inTable = inTable || entry.second == code;
        EXPECT_TRUE(inTable);
    }
}

TEST(KeyComboTest, FromKeyEvent)
{
    struct Case {
        const char* label;
        std::uint32_t keyCode;
        std::uint64_t flags;
        std::optional<KeyCombo> expected;
    };
    // The rows trace the rules of from. With no modifier, or with Shift on a letter, it gives
    // nothing, but Shift alone on f12 is accepted. Escape (53) gives nothing with any modifiers,
    // and so do codes that are not in the table, such as 10 and 105. Caps lock, pad and function
    // bits are dropped while Control is still kept.
    const std::vector<Case> cases = {
        {"no modifier", 0, 0, std::nullopt},
        {"command", 0, KeyCombo::eventCommand, KeyCombo{0, KeyCombo::cmd}},
        {"caps lock alone", 0, capsLock, std::nullopt},
        {"caps lock, pad and function bits ignored", 18,
            capsLock | numericPad | function | KeyCombo::eventControl, KeyCombo{18, KeyCombo::control}},
        {"shift with a letter types", 0, KeyCombo::eventShift, std::nullopt},
        {"shift with f12 types nothing", 111, KeyCombo::eventShift, KeyCombo{111, KeyCombo::shift}},
        {"escape with command", 53, KeyCombo::eventCommand, std::nullopt},
        {"escape with everything", 53, allFour, std::nullopt},
        {"escape without modifier", 53, 0, std::nullopt},
        {"all four", 49, allFour, KeyCombo{49, 0x1B00}},
        {"control and option", 123, KeyCombo::eventControl | KeyCombo::eventOption,
            KeyCombo{123, KeyCombo::control | KeyCombo::option}},
        {"f12 with option", 111, KeyCombo::eventOption, KeyCombo{111, KeyCombo::option}},
        {"gap in the codes (10)", 10, KeyCombo::eventCommand, std::nullopt},
        {"f13 (105)", 105, KeyCombo::eventCommand, std::nullopt},
        {"device bits only", 0, 0xFF, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // from takes the raw key code and event flags, and it returns nothing when the pair cannot
        // be a shortcut.
        const auto combo = KeyCombo::from(c.keyCode, c.flags);
        EXPECT_EQ(describe(combo), describe(c.expected));
    }
}

// A grabbed combination is taken from every application: one that types would swallow text.
TEST(KeyComboTest, TakesOverTypingWithoutAModifierOrWithShiftAloneOnATypingKey)
{
    struct Case {
        const char* key;
        std::uint32_t modifiers;
        bool takesOver;
    };
    // Typing is taken over by any key with no modifier, and by Shift alone on a key that types:
    // letters, digits, space, return and tab. Shift on f12 or an arrow, or any other modifier,
    // leaves typing alone.
    const std::vector<Case> cases = {
        {"a", 0, true},
        {"f12", 0, true},
        {"left", 0, true},
        {"a", KeyCombo::shift, true},
        {"1", KeyCombo::shift, true},
        {"space", KeyCombo::shift, true},
        {"return", KeyCombo::shift, true},
        {"tab", KeyCombo::shift, true},
        {"f12", KeyCombo::shift, false},
        {"left", KeyCombo::shift, false},
        {"a", KeyCombo::shift | KeyCombo::control, false},
        {"a", KeyCombo::option, false},
        {"space", KeyCombo::cmd, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with modifiers " + std::to_string(c.modifiers));
        // Keys are looked up by name so the rows read as keys, and at() throws if a name is
        // missing.
        EXPECT_EQ((KeyCombo{KeyCombo::table().at(c.key), c.modifiers}.takesOverTyping()), c.takesOver);
    }
    // A code outside the table with Shift names no key that could type.
    EXPECT_FALSE((KeyCombo{200, KeyCombo::shift}.takesOverTyping()));
}

TEST(KeyComboTest, EveryTableKeyConvertsWithAModifier)
{
    // Every key in the table, given Control, must come back from from unchanged. So no table key
    // is rejected the way escape and the gaps in the codes are.
    for (const auto& [name, code] : KeyCombo::table()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(describe(KeyCombo::from(code, KeyCombo::eventControl)),
            describe(KeyCombo{code, KeyCombo::control}));
    }
}

TEST(KeyComboTest, Parse)
{
    struct Case {
        std::string text;
        std::optional<KeyCombo> expected;
    };
    // Names and modifiers match in any case and any order, and spaces, tabs and the ideographic
    // space are trimmed around each part. Repeated modifiers and empty parts between plus signs
    // are skipped, but a part made only of a space fails. Exactly one key and at least one
    // modifier are needed. opt and alt both mean option, and super, meta and win all mean cmd.
    const std::vector<Case> cases = {
        {"cmd+shift+1", KeyCombo{18, KeyCombo::cmd | KeyCombo::shift}},
        {"Ctrl + Option + Space", KeyCombo{49, KeyCombo::control | KeyCombo::option}},
        {"opt+F5", KeyCombo{96, KeyCombo::option}},
        {"SHIFT+F12", KeyCombo{111, KeyCombo::shift}},
        {"alt+ctrl+left", KeyCombo{123, 0x1800}},
        {"command+control+return", KeyCombo{36, KeyCombo::cmd | KeyCombo::control}},
        {"1+cmd", KeyCombo{18, KeyCombo::cmd}},
        {"cmd+cmd+a", KeyCombo{0, KeyCombo::cmd}},
        {"+cmd++a+", KeyCombo{0, KeyCombo::cmd}},
        {"\tcmd\t+ tab ", KeyCombo{48, KeyCombo::cmd}},
        {"cmd+\xE3\x80\x80" "a", KeyCombo{0, KeyCombo::cmd}}, // ideographic space is a space
        {"", std::nullopt},
        {"cmd", std::nullopt},
        {"a", std::nullopt},
        {"cmd+a+b", std::nullopt},
        {"cmd+a+a", std::nullopt},
        {"cmd+escape", std::nullopt},
        {"cmd+ +a", std::nullopt},
        {"cmd+\na", std::nullopt}, // line breaks are not trimmed
        {"cmd-a", std::nullopt},
        {"cmd+f13", std::nullopt},
        {"cmd+\xEF\xBC\xA1", std::nullopt}, // full-width A is not the key a
        {"super+a", KeyCombo{0, KeyCombo::cmd}},
        {"Shift+Super+1", KeyCombo{18, KeyCombo::cmd | KeyCombo::shift}},
        {"meta+up", KeyCombo{126, KeyCombo::cmd}},
        {"Win+Tab", KeyCombo{48, KeyCombo::cmd}},
        {"ctrl+alt+shift+super+return", KeyCombo{36, 0x1B00}},
        {"hyper+a", std::nullopt},
        {"super", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(KeyCombo::parse(c.text)), describe(c.expected));
    }
}

TEST(KeyComboTest, DisplayString)
{
    struct Case {
        KeyCombo combo;
        std::string expected;
    };
    // Modifiers are always written in the order Shift, Ctrl, Alt, Super, and the cmd bit shows as
    // Super and option as Alt. Keys are capitalised, digits are shown as they are, and a code not
    // in the table shows as a question mark, with or without modifiers.
    const std::vector<Case> cases = {
        {{18, KeyCombo::cmd | KeyCombo::shift}, "Shift+Super+1"},
        {{49, KeyCombo::control | KeyCombo::option}, "Ctrl+Alt+Space"},
        {{36, KeyCombo::cmd}, "Super+Return"},
        {{122, KeyCombo::cmd}, "Super+F1"},
        {{111, KeyCombo::shift}, "Shift+F12"},
        {{0, 0x1B00}, "Shift+Ctrl+Alt+Super+A"},
        {{48, KeyCombo::option}, "Alt+Tab"},
        {{123, 0}, "Left"},
        {{124, KeyCombo::cmd}, "Super+Right"},
        {{125, KeyCombo::cmd}, "Super+Down"},
        {{126, KeyCombo::cmd}, "Super+Up"},
        {{29, 0}, "0"},
        {{200, KeyCombo::cmd}, "Super+?"},
        {{200, 0}, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.combo.displayString(), c.expected);
    }
}

TEST(KeyComboTest, ParsedTextRoundTripsThroughItsDisplay)
{
    // Every key of the table displays under a name the parser reads back, so a shortcut shown
    // in the panel or by `vantrelctl list` can be typed as it is shown.
    for (const auto& [name, code] : KeyCombo::table()) {
        SCOPED_TRACE(name);
        // parse needs at least one modifier, and giving all four also fixes the display prefix
        // checked below.
        const auto combo = KeyCombo::parse("shift+ctrl+alt+super+" + name);
        ASSERT_TRUE(combo.has_value());
        EXPECT_EQ(combo->keyCode, code);
        const std::string display = combo->displayString();
        // rfind starting at position 0 can only match at the start, so this checks that the
        // display begins with the four modifiers in order.
        EXPECT_EQ(display.rfind("Shift+Ctrl+Alt+Super+", 0), 0u);
        // Parsing the displayed text must give the same code and modifiers, so every display name,
        // such as Return or F1, must be one that parse reads.
        EXPECT_EQ(describe(KeyCombo::parse(display)), describe(combo));
    }
}

TEST(KeyComboTest, ModifierSymbols)
{
    struct Case {
        std::uint64_t flags;
        std::string expected;
    };
    // modifierSymbols reads event flags, not stored modifiers: caps lock and pad bits add nothing,
    // and names follow the same fixed order as displayString.
    const std::vector<Case> cases = {
        {0, ""},
        {capsLock | numericPad, ""},
        {KeyCombo::eventCommand, "Super"},
        {KeyCombo::eventShift | KeyCombo::eventCommand, "Shift+Super"},
        {KeyCombo::eventCommand | KeyCombo::eventControl, "Ctrl+Super"},
        {allFour | capsLock, "Shift+Ctrl+Alt+Super"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(KeyCombo::modifierSymbols(c.flags), c.expected);
    }
}

TEST(KeyComboTest, EqualityAndHashTakeBothFields)
{
    const KeyCombo cmdA{0, KeyCombo::cmd};
    const KeyCombo shiftA{0, KeyCombo::shift};
    const KeyCombo cmdS{1, KeyCombo::cmd};
    EXPECT_EQ(cmdA, (KeyCombo{0, KeyCombo::cmd}));
    EXPECT_NE(cmdA, shiftA);
    EXPECT_NE(cmdA, cmdS);
    // std::unordered_set uses std::hash<KeyCombo> together with ==, so the copy of cmdA collapses
    // into one element and four inserts leave three.
    const std::unordered_set<KeyCombo> set = {cmdA, shiftA, cmdS, KeyCombo{0, KeyCombo::cmd}};
    EXPECT_EQ(set.size(), 3u);
}

} // namespace
} // namespace vantrel::core
