/*
 * Tests for WorkspaceJson, which writes layouts, displays, rectangles and strings as JSON text and
 * reads layouts back. The writer's output is pinned byte for byte: members in key order, two-space
 * indentation, numbers in their shortest form and optional members written only when they carry
 * something, so that files written by earlier builds stay unchanged. The reader is held to strict
 * JSON, with unknown members skipped and bounded in depth, repeated members each checked and the
 * last kept, and any single bad value making the whole text unreadable. Many tests start from the
 * text encoded for workWithShortcut() and insert or replace lines in it, so they depend on the
 * exact layout that the first tests pin down.
 */
#include "core/records/WorkspaceJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <string>

namespace vantrel::core {
namespace {

// One layout with a shortcut and a single window at a negative x; the baseline whose encoded text
// later tests edit line by line.
Workspace workWithShortcut()
{
    Workspace workspace;
    workspace.name = "Work";
    workspace.displaySignature = {"DP-1", "HDMI-1"};
    workspace.windows = {{"org.gnome.Nautilus", "Files", "Home", "HDMI-1", {-800, 25, 640, 480}}};
    workspace.hotKey = KeyCombo{18, KeyCombo::cmd | KeyCombo::shift};
    return workspace;
}

// Members are written in key order with two-space indentation and a newline after the closing
// bracket; the frame is [[x, y], [width, height]], the combined cmd and shift modifiers are
// written as one number, 768, and the second layout, with no shortcut, has no hotKey member at
// all.
TEST(WorkspaceJson, WritesSortedIndentedMembersAndOmitsAbsentShortcut)
{
    Workspace empty;
    empty.name = "Empty";

    const auto text = WorkspaceJson::encode({workWithShortcut(), empty});

    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"([
  {
    "displaySignature": [
      "DP-1",
      "HDMI-1"
    ],
    "hotKey": {
      "keyCode": 18,
      "modifiers": 768
    },
    "name": "Work",
    "windows": [
      {
        "appName": "Files",
        "bundleID": "org.gnome.Nautilus",
        "displayUUID": "HDMI-1",
        "relativeFrame": [
          [
            -800,
            25
          ],
          [
            640,
            480
          ]
        ],
        "title": "Home"
      }
    ]
  },
  {
    "displaySignature": [],
    "name": "Empty",
    "windows": []
  }
]
)");
}

// Every kind of member and value at once, as files have always been written: the file's bytes
// do not change when the program that writes them does.
TEST(WorkspaceJson, WritesTheSameBytesAsEver)
{
    // Covers quotes, a tab, a slash and an emoji in a name, an empty signature entry, the largest
    // 32-bit key code, and numbers at the edges of the number rules. -0.0 is written as "-0", 1e15
    // as "1e+15" and 1e-4 as "1e-04", with at least two exponent digits.
    Workspace full;
    full.name = "配置 \"A\"\t/ 😀";
    full.displaySignature = {"DP-1", "", "HDMI-1"};
    full.hotKey = KeyCombo{0xFFFFFFFFu, 0};
    full.launchMissingApps = true;
    full.windows = {
        {"org.gnome.Nautilus", "ファイル", "~/文書 — \x01", "DP-1", {0.5, -0.0, 1e15, 123456789012345678.0}},
        {"", "", "", "", {-1920, 0.0001, 1e-7, std::numeric_limits<double>::denorm_min()}},
    };
    // Its name ends in a cut-off byte sequence, so each of the two bytes is written as U+FFFD. The
    // expected text splices that escaped pair in between two raw string pieces.
    Workspace damaged;
    damaged.name = "b\xE3\x81";
    damaged.hotKey = KeyCombo{0, 0};
    // No name is set, so the empty name is still written, and launchMissingApps, being on, appears
    // just before it.
    Workspace bare;
    bare.displaySignature = {"x"};
    bare.launchMissingApps = true;

    EXPECT_EQ(WorkspaceJson::encode({full, damaged, bare}), R"([
  {
    "displaySignature": [
      "DP-1",
      "",
      "HDMI-1"
    ],
    "hotKey": {
      "keyCode": 4294967295,
      "modifiers": 0
    },
    "launchMissingApps": true,
    "name": "配置 \"A\"\t/ 😀",
    "windows": [
      {
        "appName": "ファイル",
        "bundleID": "org.gnome.Nautilus",
        "displayUUID": "DP-1",
        "relativeFrame": [
          [
            0.5,
            -0
          ],
          [
            1e+15,
            123456789012345680
          ]
        ],
        "title": "~/文書 — \u0001"
      },
      {
        "appName": "",
        "bundleID": "",
        "displayUUID": "",
        "relativeFrame": [
          [
            -1920,
            1e-04
          ],
          [
            1e-07,
            5e-324
          ]
        ],
        "title": ""
      }
    ]
  },
  {
    "displaySignature": [],
    "hotKey": {
      "keyCode": 0,
      "modifiers": 0
    },
    "name": "b)" "\uFFFD\uFFFD" R"(",
    "windows": []
  },
  {
    "displaySignature": [
      "x"
    ],
    "launchMissingApps": true,
    "name": "",
    "windows": []
  }
]
)");
}

// Whole numbers below 10^15 as integers; everything else in the shortest form that reads back
// to the same double, fixed or exponent notation, whichever is shorter.
TEST(WorkspaceJson, WritesNumbersInTheirShortestForm)
{
    // Worked cases: 0.001 is "0.001" because "1e-03" is no shorter, while 0.0001 becomes "1e-04",
    // one character shorter than "0.0001". 9007199254740993.0 already rounds to 9007199254740992
    // as a double literal. 12345678901234567890.0 is held as 12345678901234567168, and those 20
    // exact digits are shorter than the 22 characters of 1.2345678901234567e+19.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {640, "640"},
        {-800, "-800"},
        {0.5, "0.5"},
        {-1234.5678, "-1234.5678"},
        {1.0 / 3, "0.3333333333333333"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {1e15, "1e+15"},
        {-1e15, "-1e+15"},
        {4503599627370497.0, "4503599627370497"},
        {9007199254740993.0, "9007199254740992"},
        {1e16, "1e+16"},
        {123456789012345678.0, "123456789012345680"},
        {12345678901234567890.0, "12345678901234567168"},
        {1e21, "1e+21"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.1, "0.1"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {1e-5, "1e-05"},
        {1e-7, "1e-07"},
        {1e-300, "1e-300"},
        {2.5e-320, "2.5e-320"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        // encodeRect writes compact text with no spaces, so only the first number differs between
        // cases.
        EXPECT_EQ(WorkspaceJson::encodeRect({value, 0, 0, 0}), "[[" + std::string(text) + ",0],[0,0]]");
    }
}

// Only what JSON requires is escaped (quote, backslash, control characters, in their short form
// where there is one); every other character is written as it is. A byte that does not belong
// to a well-formed UTF-8 sequence is written as U+FFFD, one for each such byte.
TEST(WorkspaceJson, EscapesOnlyWhatJsonRequires)
{
    // All 32 control characters, in order, from 0 to 0x1f.
    std::string controls;
    for (char c = 0; c < 0x20; ++c)
        controls += c;
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {controls,
         R"(\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
         R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f)"},
        {"\x7f\"\\/", "\x7f\\\"\\\\/"},
        {"é \u2028 配置 😀", "é \u2028 配置 😀"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\x80\xBF", fffd + fffd},
        {"\xC0\xAF", fffd + fffd},
        {"\xE0\x80\x80", fffd + fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"\xF5\x80", fffd + fffd},
        {"b\xE3\x81", "b" + fffd + fffd},
        {"\xE3\x81X", fffd + fffd + "X"},
        {"\xF0\x9F\x98", fffd + fffd + fffd},
        {"\xE0\xA0\x80\xF0\x9F\x98\x80", "\xE0\xA0\x80\xF0\x9F\x98\x80"},
    };
    for (const auto& [text, escaped] : cases) {
        SCOPED_TRACE(escaped);
        EXPECT_EQ(WorkspaceJson::encodeString(text), '"' + escaped + '"');
    }
}

// The layout's switches: a layout with one on carries its member in key order (launching between
// hotKey and name, placing opening windows between name and windows, the automatic-apply choice
// first); every other layout is written byte for byte as files were written before the members
// existed, and an older reader, which ignores unknown members, reads the rest as ever.
struct Switch {
    const char* member;
    bool Workspace::*field;
    // The member that follows in key order; the expected text is the off text with one line
    // inserted before this member.
    const char* before; // the member it is written before
};
constexpr Switch switches[] = {
    {"launchMissingApps", &Workspace::launchMissingApps, "name"},
    {"placeOpeningWindows", &Workspace::placeOpeningWindows, "windows"},
    {"autoApplyChoice", &Workspace::autoApplyChoice, "displaySignature"},
};

// With a switch off, its member appears nowhere in the text; with it on, exactly one line
// "member": true, is added at workspace indentation. Both texts read back as the layouts they came
// from.
TEST(WorkspaceJson, SwitchesAreWrittenOnlyWhenOnInKeyOrder)
{
    for (const Switch& flag : switches) {
        SCOPED_TRACE(flag.member);
        Workspace off = workWithShortcut();
        Workspace on = off;
        on.*flag.field = true;
        const std::string offText = WorkspaceJson::encode({off}).value();
        const std::string onText = WorkspaceJson::encode({on}).value();

        EXPECT_EQ(offText.find(flag.member), std::string::npos);
        std::string expected = offText;
        expected.insert(expected.find("    \"" + std::string(flag.before) + "\""),
                        "    \"" + std::string(flag.member) + "\": true,\n");
        EXPECT_EQ(onText, expected);

        const auto decoded = WorkspaceJson::decode(onText);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->front(), on);
        EXPECT_EQ(WorkspaceJson::decode(offText).value().front(), off);
    }
}

TEST(WorkspaceJson, SwitchesReadAbsentAsOffAndOnlyBooleans)
{
    // Builds a layout text with the switch member placed between displaySignature and name; an
    // empty member stands for a file without it.
    auto file = [](const std::string& member) {
        return R"([{"displaySignature":[],)" + member + R"("name":"A","windows":[]}])";
    };
    // Only the literals true and false are accepted, with white space allowed around the colon;
    // null, a number, a string, a bad literal or an object makes the whole text unreadable, shown
    // as nullopt.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"", false},
        {R"("MEMBER":true,)", true},
        {R"("MEMBER":false,)", false},
        {R"("MEMBER" : true ,)", true},
        {R"("MEMBER":null,)", std::nullopt},
        {R"("MEMBER":1,)", std::nullopt},
        {R"("MEMBER":"true",)", std::nullopt},
        {R"("MEMBER":tru,)", std::nullopt},
        {R"("MEMBER":{},)", std::nullopt},
    };
    for (const Switch& flag : switches) {
        for (const auto& [pattern, expected] : cases) {
            std::string member = pattern;
            // Puts the switch's member name in place of the six-letter placeholder; the empty
            // pattern has none, so nothing is replaced.
            if (const auto at = member.find("MEMBER"); at != std::string::npos)
                member.replace(at, 6, flag.member);
            SCOPED_TRACE(member);
            const auto decoded = WorkspaceJson::decode(file(member));
            ASSERT_EQ(decoded.has_value(), expected.has_value());
            if (decoded) {
                EXPECT_EQ(decoded->front().*flag.field, *expected);
            }
        }
    }
}

// Whether a window floated and its compositor workspace: written only where known, in key
// order; read back as they were; absent reads as unknown; only a boolean floats, only a string
// names a workspace.
TEST(WorkspaceJson, TilingPlaceIsWrittenOnlyWhereKnownAndReadBackExactly)
{
    // With no tiling place known, neither member is written. With one known, compositorWorkspace
    // goes before displayUUID and floating before relativeFrame, following key order at window
    // indentation; floating is written even when false.
    Workspace tiled = workWithShortcut();
    const std::string bare = WorkspaceJson::encode({tiled}).value();
    EXPECT_EQ(bare.find("floating"), std::string::npos);
    EXPECT_EQ(bare.find("compositorWorkspace"), std::string::npos);

    tiled.windows.front().tiling = {false, "2: mail"};
    const std::string text = WorkspaceJson::encode({tiled}).value();
    std::string expected = bare;
    expected.insert(expected.find("        \"displayUUID\""), "        \"compositorWorkspace\": \"2: mail\",\n");
    expected.insert(expected.find("        \"relativeFrame\""), "        \"floating\": false,\n");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(WorkspaceJson::decode(text).value().front(), tiled);

    auto file = [](const std::string& members) {
        return R"([{"displaySignature":[],"name":"A","windows":[{"appName":"a","bundleID":"b","displayUUID":"u",)"
            + members + R"("relativeFrame":[[0,0],[1,1]],"title":"t"}]}])";
    };
    // An empty compositorWorkspace reads the same as no member at all; floating alone gives a
    // place with no workspace named; a non-boolean floating or a non-string workspace makes the
    // text unreadable.
    const std::pair<const char*, std::optional<TilingPlace>> cases[] = {
        {"", TilingPlace{}},
        {R"("floating":true,)", TilingPlace{true, ""}},
        {R"("floating":false,"compositorWorkspace":"3",)", TilingPlace{false, "3"}},
        {R"("compositorWorkspace":"",)", TilingPlace{}},
        {R"("floating":1,)", std::nullopt},
        {R"("floating":null,)", std::nullopt},
        {R"("compositorWorkspace":3,)", std::nullopt},
    };
    for (const auto& [members, expectedPlace] : cases) {
        SCOPED_TRACE(members);
        const auto decoded = WorkspaceJson::decode(file(members));
        ASSERT_EQ(decoded.has_value(), expectedPlace.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->front().windows.front().tiling, *expectedPlace);
        }
    }
}

// Maximised, fullscreen, desktop, activity and stacking place: written only where set or saved,
// in key order; read back as they were; absent reads as unknown; flags only as booleans, the
// desktop and the stacking place only as unsigned 32-bit integers, the activity as text.
TEST(WorkspaceJson, WindowStateIsWrittenOnlyWhereSavedAndReadBackExactly)
{
    Workspace saved = workWithShortcut();
    const std::string bare = WorkspaceJson::encode({saved}).value();

    // Both maximised flags are set, fullscreen is left unknown, the layout is on desktop 2, and an
    // activity is named; stacking 0 is still a saved place and is written. Each member goes in
    // before the key that follows it alphabetically.
    saved.windows.front().state = {true, true, std::nullopt, 2, "6228b441"};
    saved.windows.front().stacking = 0;
    const std::string text = WorkspaceJson::encode({saved}).value();
    std::string expected = bare;
    expected.insert(expected.find("        \"appName\""), "        \"activity\": \"6228b441\",\n");
    expected.insert(expected.find("        \"displayUUID\""), "        \"desktop\": 2,\n");
    expected.insert(expected.find("        \"relativeFrame\""),
                    "        \"maximizedHorizontally\": true,\n        \"maximizedVertically\": true,\n");
    expected.insert(expected.find("        \"title\""), "        \"stacking\": 0,\n");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(WorkspaceJson::decode(text).value().front(), saved);

    // A flag that is not set asks for nothing and is not written.
    saved.windows.front().state = {false, std::nullopt, false, std::nullopt};
    saved.windows.front().stacking.reset();
    EXPECT_EQ(WorkspaceJson::encode({saved}).value(), bare);

    auto file = [](const std::string& members) {
        return R"([{"displaySignature":[],"name":"A","windows":[{"appName":"a","bundleID":"b","displayUUID":"u",)"
            + members + R"("relativeFrame":[[0,0],[1,1]],"title":"t"}]}])";
    };
    struct Case {
        const char* members;
        // nullopt means the whole text must fail to read; any other value is the exact state
        // expected after reading.
        std::optional<WindowState> state; // nothing: the file is unreadable
        std::optional<std::uint32_t> stacking;
    };
    // desktop 4294967295 reads as WindowState::allDesktops; 3.0 counts as the integer 3; a
    // negative desktop, a desktop in quotes, a fractional stacking value and 2^32 are each
    // refused; a flag given as false reads as false, not as absent.
    const Case cases[] = {
        {"", WindowState{}, std::nullopt},
        {R"("fullscreen":true,"desktop":4294967295,"stacking":7,)", WindowState{{}, {}, true, WindowState::allDesktops}, 7},
        {R"("maximizedVertically":true,"maximizedHorizontally":false,)", WindowState{false, true, {}, {}}, std::nullopt},
        {R"("desktop":3.0,)", WindowState{{}, {}, {}, 3}, std::nullopt},
        {R"("activity":"",)", WindowState{{}, {}, {}, {}, ""}, std::nullopt},
        {R"("activity":7,)", std::nullopt, std::nullopt},
        {R"("fullscreen":1,)", std::nullopt, std::nullopt},
        {R"("maximizedHorizontally":null,)", std::nullopt, std::nullopt},
        {R"("desktop":-1,)", std::nullopt, std::nullopt},
        {R"("desktop":"3",)", std::nullopt, std::nullopt},
        {R"("stacking":1.5,)", std::nullopt, std::nullopt},
        {R"("stacking":4294967296,)", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const auto decoded = WorkspaceJson::decode(file(c.members));
        ASSERT_EQ(decoded.has_value(), c.state.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->front().windows.front().state, *c.state);
            EXPECT_EQ(decoded->front().windows.front().stacking, c.stacking);
        }
    }
}

// A file written before windows kept their state reads as it did and is written back byte for
// byte, also when another layout with states is saved next to it.
TEST(WorkspaceJson, AnOlderFileKeepsItsBytesNextToALayoutWithStates)
{
    // A file with no window state reads as default states and no stacking place.
    const std::string older = WorkspaceJson::encode({workWithShortcut()}).value();
    std::vector<Workspace> list = WorkspaceJson::decode(older).value();
    ASSERT_EQ(list.front().windows.front().state, WindowState{});
    ASSERT_FALSE(list.front().windows.front().stacking);

    Workspace withStates = workWithShortcut();
    withStates.name = "Desk";
    withStates.windows.front().state.fullscreen = true;
    withStates.windows.front().stacking = 0;
    list.push_back(withStates);
    const std::string both = WorkspaceJson::encode(list).value();
    // The older text without its final "\n]", so the combined file must start with exactly those
    // bytes, followed by the comma and the new layout.
    const std::string olderPart = older.substr(0, older.rfind("\n]"));
    EXPECT_EQ(both.substr(0, olderPart.size()), olderPart);
    EXPECT_EQ(WorkspaceJson::decode(both).value(), list);
}

// An empty list is written as "[]" plus a newline, with nothing inside, and "[]" without a newline
// reads as an empty list.
TEST(WorkspaceJson, EmptyListIsAnEmptyArray)
{
    EXPECT_EQ(WorkspaceJson::encode({}), "[]\n");
    const auto decoded = WorkspaceJson::decode("[]");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->empty());
}

TEST(WorkspaceJson, RoundTripKeepsEveryValue)
{
    Workspace texts;
    // Repeated and case-differing signature entries must survive in their order, and extreme
    // doubles must come back exactly.
    texts.name = "Ça \"va\" \\ /\t\n\x01\x1f — 配置 😀";
    texts.displaySignature = {"", "a", "A", "a"};
    texts.windows = {
        {"b", "a\r\n", "", "u\u2028", {0.1, -1e-300, 1e300, 123456789012345678.0}},
        {"b", "a", "t", "u", {-0.0, 0.5, 4503599627370497.0, std::numeric_limits<double>::denorm_min()}},
        {"", "", "", "", {-2147483648.0, 2147483647.0, 1e15, 1e-7}},
    };
    texts.hotKey = KeyCombo{0xFFFFFFFFu, 0};
    Workspace second = workWithShortcut();
    second.hotKey.reset();

    const auto text = WorkspaceJson::encode({texts, second});
    ASSERT_TRUE(text);
    const auto decoded = WorkspaceJson::decode(*text);

    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0], texts);
    EXPECT_EQ((*decoded)[1], second);
    EXPECT_EQ((*decoded)[0].name, texts.name); // byte for byte, not only canonically
    // == cannot tell -0.0 from 0.0, so the sign bit of the second window's x is checked on its
    // own.
    EXPECT_TRUE(std::signbit((*decoded)[0].windows[1].relativeFrame.x));
}

TEST(WorkspaceJson, ReadsAnyLayoutNotationAndIgnoresUnknownMembers)
{
    struct Case {
        const char* label;
        std::string text;
        Workspace expected;
    };
    // Each case must read as one of these layouts: plain, plain with a shortcut, a name given
    // through escapes, fractional coordinates, or integers too long to be exact.
    Workspace plain;
    plain.name = "A";
    plain.displaySignature = {"DP-1"};
    plain.windows = {{"org.x", "X", "T", "DP-1", {1, 2, 3, 4}}};
    Workspace withShortcut = plain;
    withShortcut.hotKey = KeyCombo{100, 4096};
    Workspace escaped = plain;
    escaped.name = "é😀/";
    Workspace fractional = plain;
    fractional.windows[0].relativeFrame = {-0.5, 2.25, 1e3, 4};
    Workspace longIntegers = plain;
    longIntegers.windows[0].relativeFrame = {12345678901234567.0, -999999999999999.0, 1e20, 4};

    const std::string window = R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]],"title":"T"})";
    auto file = [&](const std::string& members, const std::string& windowText) {
        return R"([{"displaySignature":["DP-1"],"name":"A","windows":[)" + windowText + "]" + members + "}]";
    };

    const Case cases[] = {
        {"compact", file("", window), plain},
        {"hotKey null", file(R"(,"hotKey":null)", window), plain},
        {"hotKey present", file(R"(,"hotKey":{"keyCode":100,"modifiers":4096})", window), withShortcut},
        {"integral numbers in fractional notation",
         file(R"(,"hotKey":{"keyCode":1.0e2,"modifiers":4096.0})", window), withShortcut},
        {"unknown members everywhere",
         file(R"(,"version":[1,{"deep":[true,false,null,"x",-1.5e-3]}],"hotKey":{"keyCode":100,"x":{},"modifiers":4096})",
              R"({"appName":"X","bundleID":"org.x","extra":{"a":[]},"displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]],"title":"T"})"),
         withShortcut},
        {"members in any order with spread-out white space",
         " \r\n\t[ {\"windows\" : [ {\"title\":\"T\" , \"relativeFrame\" : [ [ 1 , 2 ] , [ 3 , 4 ] ] ,"
         "\"displayUUID\":\"DP-1\",\"bundleID\":\"org.x\",\"appName\":\"X\"} ] ,\n\"name\":\"A\",\n"
         "\"displaySignature\" : [ \"DP-1\" ] } ]\n\n",
         plain},
        {"escapes, surrogate pairs and escaped keys",
         R"([{"displaySignature":["DP-1"],"\u006eame":"\u00e9\ud83d\ude00\/","windows":[)" + window + "]}]", escaped},
        {"fractional and exponent notation",
         file("", R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[-0.5,225E-2],[1e3,4.0]],"title":"T"})"),
         fractional},
        {"integers too long to be exact in a double",
         file("", R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[12345678901234567,-999999999999999],[100000000000000000000,4]],"title":"T"})"),
         longIntegers},
        {"byte-order mark", "\xEF\xBB\xBF" + file("", window), plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = WorkspaceJson::decode(c.text);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), 1u);
        EXPECT_EQ(decoded->front(), c.expected);
    }

    // Unknown members are not written back.
    Workspace read = *WorkspaceJson::decode(cases[4].text)->begin();
    EXPECT_EQ(WorkspaceJson::encode({read}).value().find("extra"), std::string::npos);
}

// Windows laid out as the writer lays them out are read by a quicker route; a file edited by hand
// must read exactly as it would without it.
TEST(WorkspaceJson, HandEditedWindowsReadLikeAnyOtherJson)
{
    const Workspace original = workWithShortcut();
    const std::string written = *WorkspaceJson::encode({original});
    // Replaces the first occurrence of from in the written text; the EXPECT_NE flags a case whose
    // pattern is no longer in the written layout.
    auto edited = [&](std::string_view from, std::string_view to) {
        std::string text = written;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    Workspace renamed = original;
    renamed.windows[0].title = "Work \"notes\"";
    Workspace moved = original;
    moved.windows[0].relativeFrame.x = -800.5;

    // "members reordered" removes the title line and then inserts the title before appName, using
    // the offset found in the original text; that offset still holds because the removed line lies
    // after appName. A repeated title is accepted, with its last value counting.
    const std::tuple<const char*, std::string, std::optional<Workspace>> cases[] = {
        {"as written", written, original},
        {"an unknown member first", edited("{\n        \"appName", "{\n        \"note\": [1],\n        \"appName"), original},
        {"re-indented", edited("\n        \"bundleID", "\n\t\"bundleID"), original},
        {"members reordered", edited(",\n        \"title\": \"Home\"", "").insert(written.find("\"appName"), "\"title\": \"Home\", "),
         original},
        {"escapes in a title", edited("\"Home\"", R"("Work \"notes\"")"), renamed},
        {"a fraction", edited("-800", "-800.5"), moved},
        {"title missing", edited(",\n        \"title\": \"Home\"", ""), std::nullopt},
        {"title twice", edited("\"Home\"", "\"Home\", \"title\": \"Home\""), original},
        {"number out of range", edited("-800", "-8e400"), std::nullopt},
        {"number with a leading zero", edited("-800", "-0800"), std::nullopt},
        {"invalid UTF-8 in a title", edited("\"Home\"", "\"H\xC3\x28me\""), std::nullopt},
        {"control character in a title", edited("\"Home\"", "\"Ho\tme\""), std::nullopt},
        {"window not closed", edited("\"Home\"\n      }", "\"Home\"\n      "), std::nullopt},
    };
    for (const auto& [label, text, expected] : cases) {
        SCOPED_TRACE(label);
        const auto decoded = WorkspaceJson::decode(text);
        ASSERT_EQ(decoded.has_value(), expected.has_value());
        if (decoded) {
            ASSERT_EQ(decoded->size(), 1u);
            EXPECT_EQ(decoded->front(), *expected);
        }
    }
}

// Valid JSON that names no exact double or no character reads as the nearest thing there is,
// instead of setting every layout aside.
TEST(WorkspaceJson, UnderflowingNumbersAndLoneSurrogatesReadAsTheNearestValue)
{
    // Places the given escape text as the layout's name, or the given number as the first window's
    // x, in an otherwise valid file.
    auto withName = [](const std::string& name) {
        return R"([{"displaySignature":[],"name":")" + name + R"(","windows":[]}])";
    };
    auto withX = [](const std::string& x) {
        return R"([{"displaySignature":[],"name":"A","windows":[{"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[)"
            + x + R"(,2],[3,4]],"title":"T"}]}])";
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Each lone surrogate becomes one U+FFFD; a high surrogate followed by a complete pair gives
    // U+FFFD and then the pair's character.
    const std::tuple<const char*, std::string, std::string> nameCases[] = {
        {"lone high surrogate", withName(R"(\ud800)"), fffd},
        {"lone low surrogate", withName(R"(\ude00x)"), fffd + "x"},
        {"high surrogate before a plain escape", withName(R"(\ud83d\u0041)"), fffd + "A"},
        {"high surrogate before a whole pair", withName(R"(\ud83d\ud83d\ude00)"), fffd + "\xF0\x9F\x98\x80"},
        {"two low surrogates", withName(R"(\udc00\udfff)"), fffd + fffd},
        {"high surrogate at the end", withName(R"(a\udbff)"), "a" + fffd},
    };
    for (const auto& [label, text, expected] : nameCases) {
        SCOPED_TRACE(label);
        const auto decoded = WorkspaceJson::decode(text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->at(0).name, expected);
    }

    // Values below the smallest subnormal read as zero with their sign, and
    // 4.9406564584124654e-324 reads as denorm_min; the sign bit is checked separately because ==
    // equates -0.0 and 0.0.
    const std::tuple<const char*, std::string, double> numberCases[] = {
        {"underflow", "1e-400", 0.0},
        {"negative underflow keeps its sign", "-1e-400", -0.0},
        {"long fraction that underflows", "0." + std::string(400, '0') + "1", 0.0},
        {"smallest subnormal", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"subnormal", "2.5e-320", 2.5e-320},
    };
    for (const auto& [label, number, expected] : numberCases) {
        SCOPED_TRACE(label);
        const auto decoded = WorkspaceJson::decode(withX(number));
        ASSERT_TRUE(decoded);
        const double x = decoded->at(0).windows.at(0).relativeFrame.x;
        EXPECT_EQ(x, expected);
        EXPECT_EQ(std::signbit(x), std::signbit(expected));
        // What was read is written back in the shortest form and reads back the same.
        const auto again = WorkspaceJson::decode(*WorkspaceJson::encode(*decoded));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *decoded);
    }
    // Beyond the largest finite double, a number makes the text unreadable instead of reading as
    // infinity.
    EXPECT_FALSE(WorkspaceJson::decode(withX("1e400")));
    EXPECT_FALSE(WorkspaceJson::decode(withX("-1e309")));
}

TEST(WorkspaceJson, OneBadMemberMakesTheWholeTextUnreadable)
{
    // The bad window is placed as the second window of the second layout, so a failure shows that
    // one bad value sets aside every layout, not just its own.
    const std::string goodWindow = R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]],"title":"T"})";
    auto withWindow = [&](const std::string& windowText) {
        return R"([{"displaySignature":[],"name":"A","windows":[)" + goodWindow + "]},"
            + R"({"displaySignature":[],"name":"B","windows":[)" + goodWindow + "," + windowText + "]}]";
    };
    auto withHotKey = [&](const std::string& hotKey) {
        return R"([{"displaySignature":[],"hotKey":)" + hotKey + R"(,"name":"A","windows":[]}])";
    };
    auto withFrame = [&](const std::string& frame) {
        return withWindow(R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":)" + frame
                          + R"(,"title":"T"})");
    };
    // The three templates must read when filled with good values, so each failure below comes from
    // the one edited value.
    ASSERT_TRUE(WorkspaceJson::decode(withWindow(goodWindow)));
    ASSERT_TRUE(WorkspaceJson::decode(withHotKey(R"({"keyCode":4294967295,"modifiers":0})")));
    ASSERT_TRUE(WorkspaceJson::decode(withFrame("[[1,2],[3,4]]")));

    // Covers text that is not JSON, JSON the format does not allow (comments, trailing commas,
    // single quotes, leading zeros, NaN), missing required members, wrong types, frames of the
    // wrong shape, key codes and modifiers outside an unsigned 32-bit range or not integral, bad
    // UTF-8 or escapes, and an unknown member nested 100000 levels deep.
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""},
        {"not JSON", "workspaces"},
        {"top level is an object", R"({"name":"A"})"},
        {"truncated", withWindow(goodWindow).substr(0, 60)},
        {"text after the value", withWindow(goodWindow) + " []"},
        {"trailing comma", R"([{"displaySignature":[],"name":"A","windows":[],}])"},
        {"comment", "[] // none"},
        {"workspace without name", R"([{"displaySignature":[],"windows":[]}])"},
        {"workspace without displaySignature", R"([{"name":"A","windows":[]}])"},
        {"workspace without windows", R"([{"displaySignature":[],"name":"A"}])"},
        {"name is a number", R"([{"displaySignature":[],"name":1,"windows":[]}])"},
        {"name is null", R"([{"displaySignature":[],"name":null,"windows":[]}])"},
        {"signature holds a number", R"([{"displaySignature":[1],"name":"A","windows":[]}])"},
        {"windows is an object", R"([{"displaySignature":[],"name":"A","windows":{}}])"},
        {"window without title", withWindow(R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]]})")},
        {"window without appName", withWindow(R"({"bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]],"title":"T"})")},
        {"window without bundleID", withWindow(R"({"appName":"X","displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]],"title":"T"})")},
        {"window without displayUUID", withWindow(R"({"appName":"X","bundleID":"org.x","relativeFrame":[[1,2],[3,4]],"title":"T"})")},
        {"window without relativeFrame", withWindow(R"({"appName":"X","bundleID":"org.x","displayUUID":"DP-1","title":"T"})")},
        {"window is a string", withWindow(R"("window")")},
        {"frame with one pair", withFrame("[[1,2]]")},
        {"frame with three pairs", withFrame("[[1,2],[3,4],[5,6]]")},
        {"frame pair with three numbers", withFrame("[[1,2,0],[3,4]]")},
        {"frame of four numbers", withFrame("[1,2,3,4]")},
        {"frame number as text", withFrame(R"([["1",2],[3,4]])")},
        {"frame number null", withFrame("[[null,2],[3,4]]")},
        {"frame number too large for a double", withFrame("[[1e400,2],[3,4]]")},
        {"NaN", withFrame("[[NaN,2],[3,4]]")},
        {"Infinity", withFrame("[[Infinity,2],[3,4]]")},
        {"leading zero", withFrame("[[01,2],[3,4]]")},
        {"plus sign", withFrame("[[+1,2],[3,4]]")},
        {"bare fraction", withFrame("[[.5,2],[3,4]]")},
        {"empty fraction", withFrame("[[1.,2],[3,4]]")},
        {"empty exponent", withFrame("[[1e,2],[3,4]]")},
        {"negative keyCode", withHotKey(R"({"keyCode":-1,"modifiers":0})")},
        {"fractional keyCode", withHotKey(R"({"keyCode":1.5,"modifiers":0})")},
        {"keyCode 2^32", withHotKey(R"({"keyCode":4294967296,"modifiers":0})")},
        {"keyCode far out of range", withHotKey(R"({"keyCode":123456789012345678901234567890,"modifiers":0})")},
        {"keyCode in exponent notation out of range", withHotKey(R"({"keyCode":5e9,"modifiers":0})")},
        {"negative modifiers", withHotKey(R"({"keyCode":1,"modifiers":-256})")},
        {"modifiers as text", withHotKey(R"({"keyCode":1,"modifiers":"256"})")},
        {"hotKey without modifiers", withHotKey(R"({"keyCode":1})")},
        {"hotKey without keyCode", withHotKey(R"({"modifiers":256})")},
        {"hotKey is a number", withHotKey("18")},
        {"hotKey is false", withHotKey("false")},
        {"invalid UTF-8", "[{\"displaySignature\":[],\"name\":\"\xC3\x28\",\"windows\":[]}]"},
        {"overlong UTF-8", "[{\"displaySignature\":[],\"name\":\"\xC0\xAF\",\"windows\":[]}]"},
        {"UTF-8 encoded surrogate", "[{\"displaySignature\":[],\"name\":\"\xED\xA0\x80\",\"windows\":[]}]"},
        {"surrogate escape with a bad hex digit after it", R"([{"displaySignature":[],"name":"\ud83d\ude0g","windows":[]}])"},
        {"unknown escape", R"([{"displaySignature":[],"name":"\x41","windows":[]}])"},
        {"raw line break in a string", "[{\"displaySignature\":[],\"name\":\"a\nb\",\"windows\":[]}]"},
        {"single quotes", "[{'displaySignature':[],'name':'A','windows':[]}]"},
        {"bad unknown member", R"([{"displaySignature":[],"name":"A","windows":[],"x":tru}])"},
        {"unknown member nested too deep",
         R"([{"displaySignature":[],"name":"A","windows":[],"x":)" + std::string(100000, '[')
             + std::string(100000, ']') + "}]"},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(WorkspaceJson::decode(text));
    }
}

// A member given twice is read twice: each value must be valid, and the last one counts.
TEST(WorkspaceJson, RepeatedMembersAreEachCheckedAndTheLastCounts)
{
    // Builds a layout with two signature entries and one window; members are inserted before
    // windows, and frames can be replaced.
    auto file = [](const std::string& members, const std::string& frames = "\"relativeFrame\":[[1,2],[3,4]]") {
        return R"([{"displaySignature":["a","b"],"name":"A",)" + members
            + R"("windows":[{"appName":"X","bundleID":"org.x","displayUUID":"DP-1",)" + frames + R"(,"title":"T"}]}])";
    };
    struct Case {
        const char* label;
        std::string text;
        std::optional<std::string> name;
        std::size_t signatureSize;
        std::optional<KeyCombo> hotKey;
        double x;
    };
    // A repeated member takes its last value, but each value must still be valid: a wrong-typed
    // name fails the text whether it comes first or last, as does an incomplete first frame. When
    // name is nullopt the text must not read, and the other fields are not checked.
    const Case cases[] = {
        {"name twice", file(R"("name":"B",)"), "B", 2, std::nullopt, 1},
        {"name first of the wrong type", file(R"("name":1,"name":"B",)"), std::nullopt, 0, std::nullopt, 0},
        {"name last of the wrong type", file(R"("name":"B","name":1,)"), std::nullopt, 0, std::nullopt, 0},
        {"signature twice", file(R"("displaySignature":["c"],)"), "A", 1, std::nullopt, 1},
        {"shortcut, then none", file(R"("hotKey":{"keyCode":3,"modifiers":0},"hotKey":null,)"), "A", 2, std::nullopt, 1},
        {"key code twice", file(R"("hotKey":{"keyCode":3,"keyCode":4,"modifiers":0},)"), "A", 2, KeyCombo{4, 0}, 1},
        {"frame twice", file("", R"("relativeFrame":[[1,2],[3,4]],"relativeFrame":[[5,6],[7,8]])"), "A", 2, std::nullopt, 5},
        {"frame first incomplete", file("", R"("relativeFrame":[[1,2]],"relativeFrame":[[5,6],[7,8]])"), std::nullopt, 0,
         std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = WorkspaceJson::decode(c.text);
        ASSERT_EQ(decoded.has_value(), c.name.has_value());
        if (!decoded)
            continue;
        const Workspace& workspace = decoded->at(0);
        EXPECT_EQ(workspace.name, *c.name);
        EXPECT_EQ(workspace.displaySignature.size(), c.signatureSize);
        EXPECT_EQ(workspace.hotKey, c.hotKey);
        EXPECT_EQ(workspace.windows.at(0).relativeFrame.x, c.x);
    }
}

// An unknown member's value may nest 512 levels deep, counted from the member; one value deeper
// makes the text unreadable, wherever the member stands.
TEST(WorkspaceJson, UnknownMembersNestAtMost512Levels)
{
    // Wraps inner in the given number of arrays.
    auto nested = [](int levels, const std::string& inner) {
        return std::string(static_cast<std::size_t>(levels), '[') + inner + std::string(static_cast<std::size_t>(levels), ']');
    };
    auto inWorkspace = [](const std::string& value) {
        return R"([{"displaySignature":[],"name":"A","windows":[],"x":)" + value + "}]";
    };
    auto inWindow = [](const std::string& value) {
        return R"([{"displaySignature":[],"name":"A","windows":[{"appName":"X","bundleID":"org.x","displayUUID":"DP-1","relativeFrame":[[1,2],[3,4]],"title":"T","x":)"
            + value + "}]}]";
    };
    // Depth is counted in values, not just containers: 511 arrays around a number puts the number
    // at level 512 and reads, while 512 arrays around a number or around {} puts a value at level
    // 513 and fails. A member inside a window is counted from that member as well.
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"512 arrays", inWorkspace(nested(512, "")), true},
        {"511 arrays around an object", inWorkspace(nested(511, "{}")), true},
        {"511 arrays around a number", inWorkspace(nested(511, "0")), true},
        {"512 arrays in a window", inWindow(nested(512, "")), true},
        {"513 arrays", inWorkspace(nested(513, "")), false},
        {"512 arrays around a number", inWorkspace(nested(512, "0")), false},
        {"512 arrays around an object", inWorkspace(nested(512, "{}")), false},
        {"513 arrays in a window", inWindow(nested(513, "")), false},
    };
    for (const auto& [label, text, readable] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(WorkspaceJson::decode(text).has_value(), readable);
    }
}

// Integral values in any notation, negative zero included, are key codes; nothing else is.
TEST(WorkspaceJson, KeyCodesInAnyIntegralNotation)
{
    auto withKeyCode = [](const std::string& keyCode) {
        return R"([{"displaySignature":[],"hotKey":{"keyCode":)" + keyCode + R"(,"modifiers":0},"name":"A","windows":[]}])";
    };
    // -0 and -0.0 read as key code 0, and so does 1e-400, which underflows to zero; 4294967295.0
    // is the largest accepted value; 4294967295.5 is not integral; "00" is not valid JSON.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"-0", 0u},
        {"-0.0", 0u},
        {"1e0", 1u},
        {"1e-400", 0u},
        {"4294967295.0", 4294967295u},
        {"4294967295.5", std::nullopt},
        {"00", std::nullopt},
        {"-1e-400", 0u},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto decoded = WorkspaceJson::decode(withKeyCode(text));
        ASSERT_EQ(decoded.has_value(), expected.has_value());
        if (decoded) {
            ASSERT_TRUE(decoded->at(0).hotKey);
            EXPECT_EQ(decoded->at(0).hotKey->keyCode, *expected);
        }
    }
}

TEST(WorkspaceJson, NonFiniteCoordinateCannotBeEncoded)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        for (int field = 0; field < 4; ++field) {
            SCOPED_TRACE(testing::Message() << value << " in field " << field);
            Workspace workspace = workWithShortcut();
            Rect& frame = workspace.windows[0].relativeFrame;
            (field == 0 ? frame.x : field == 1 ? frame.y : field == 2 ? frame.width : frame.height) = value;
            EXPECT_FALSE(WorkspaceJson::encode({workspace}));
        }
    }
}

TEST(WorkspaceJson, TextThatIsNotUtf8IsWrittenReadably)
{
    Workspace workspace;
    workspace.name = "a\xFF" "b\xE3\x81"; // a stray byte and a cut-off sequence
    workspace.windows = {{"org.x", "X", "caf\xC3\xA9", "DP-1", {}}};

    const auto text = WorkspaceJson::encode({workspace});
    ASSERT_TRUE(text);
    const auto decoded = WorkspaceJson::decode(*text);

    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->front().name, "a\uFFFD" "b\uFFFD\uFFFD");
    EXPECT_EQ(decoded->front().windows[0].title, "caf\u00e9");
}

TEST(WorkspaceJson, DisplaysAndRectangles)
{
    const std::vector<DisplayInfo> displays = {
        {"DP-1", {0, 0, 2560, 1440}, true, "Dell U2720Q"},
        {"HDMI-1", {-1920, 0.5, 1920, 1080}, false, ""},
    };
    // Display members are written in key order (frame, isMain, name, uuid) with the same
    // indentation and number form as layouts, and an empty list as "[]" plus a newline.
    EXPECT_EQ(WorkspaceJson::encodeDisplays(displays), R"([
  {
    "frame": [
      [
        0,
        0
      ],
      [
        2560,
        1440
      ]
    ],
    "isMain": true,
    "name": "Dell U2720Q",
    "uuid": "DP-1"
  },
  {
    "frame": [
      [
        -1920,
        0.5
      ],
      [
        1920,
        1080
      ]
    ],
    "isMain": false,
    "name": "",
    "uuid": "HDMI-1"
  }
]
)");
    EXPECT_EQ(WorkspaceJson::encodeDisplays({}), "[]\n");
    EXPECT_EQ(WorkspaceJson::encodeRect({-800, 25, 640, 480}), "[[-800,25],[640,480]]");
    // Unlike encode, which gives no text for a non-finite coordinate, encodeRect writes NaN as
    // null.
    EXPECT_EQ(WorkspaceJson::encodeRect({0.25, -0.0, std::nan(""), 1e21}), "[[0.25,-0],[null,1e+21]]");
    EXPECT_EQ(WorkspaceJson::encodeString("say \"hi\"\n"), R"("say \"hi\"\n")");
}

} // namespace
} // namespace vantrel::core
