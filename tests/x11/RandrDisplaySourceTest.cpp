/*
 * Tests how the RandR display source turns monitors into DisplayInfo records on Xvfb, whose only
 * output is named "screen". Monitors are added with xrandr --setmonitor, and an EDID property is
 * written onto the output with makeEdid and setEdid. The source reports identifier, bounds, main
 * flag and name, and its change events are read through pumpUntil. The desktop is shared across
 * tests, so TearDown removes the primary flag, both monitors and the EDID. The last test feeds
 * MonitorDescription lists straight to displaysOf for layouts Xvfb cannot produce.
 */
#include "platform/x11/Connection.h"
#include "platform/common/Edid.h"
#include "platform/x11/RandrDisplaySource.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/x11/SharedDesktopTest.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>

#include <cstring>

namespace vantrel::x11 {
using platform::displayIdentifier;
namespace {

using core::DisplayEvent;
using core::DisplayInfo;
using core::Rect;
using testing::VirtualDesktop;

// A 128-byte EDID with the given serial and monitor name.
std::string makeEdid(std::uint32_t serial, const std::string& monitorName)
{
    // 128 bytes is one base EDID block, and every byte not set below stays zero.
    std::string edid(128, '\0');
    // This is the fixed eight-byte header that an EDID block starts with.
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(edid.data(), header, sizeof header);
    edid[8] = 0x10; // "DEL"
    edid[9] = static_cast<char>(0xAC);
    // Bytes 8 to 11 are the same for every EDID built here, so only the serial and the name tell
    // two of them apart.
    edid[10] = 0x34;
    edid[11] = 0x12;
    // The serial is stored little-endian in bytes 12 to 15, so 0x01020304 is written as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i)
        edid[12 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
    // These are the EDID version and revision bytes.
    edid[18] = 1;
    edid[19] = 4;
    // Second descriptor: monitor name, ended by a line feed and padded with spaces.
    const std::size_t at = 72;
    // Bytes at..at+2 stay zero, which marks a display descriptor rather than a timing, and byte
    // at+3 holds its tag.
    edid[at + 3] = static_cast<char>(0xFC);
    // Names are cut to 13 characters, and shorter ones get a line feed and then spaces. For
    // example "Office" becomes "Office\n" plus six spaces. An empty name leaves only "\n" and
    // spaces, which the test expects to read as no name.
    std::string text = monitorName.substr(0, 13);
    if (text.size() < 13)
        text += '\n';
    text.resize(13, ' ');
    std::memcpy(edid.data() + at + 5, text.data(), 13);
    return edid;
}

class RandrDisplaySourceTest : public SharedDesktopTest {
protected:
    // Each call may find nothing to undo, so results are ignored. Undoing is needed because the
    // next test shares this server.
    void TearDown() override
    {
        desktop->runXrandr({"--noprimary"});
        desktop->runXrandr({"--delmonitor", "left"});
        desktop->runXrandr({"--delmonitor", "right"});
        setEdid({});
    }

    // Gives the virtual output an EDID property, or removes it.
    static void setEdid(const std::string& edid)
    {
        xcb_connection_t* c = connection->raw();
        const auto resources = connection->collect<xcb_randr_get_screen_resources_current_reply_t>(
            xcb_randr_get_screen_resources_current(c, connection->root()));
        ASSERT_TRUE(resources);
        ASSERT_GT(xcb_randr_get_screen_resources_current_outputs_length(resources.get()), 0);
        const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
        // Deleting the property lets the output fall back to the identifier derived from its name.
        if (edid.empty())
            xcb_randr_delete_output_property(c, output, connection->atom(Atom::edid));
        else
            xcb_randr_change_output_property(c, output, connection->atom(Atom::edid), XCB_ATOM_INTEGER, 8,
                                             XCB_PROP_MODE_REPLACE, static_cast<std::uint32_t>(edid.size()),
                                             edid.data());
        // The GetInputFocus round trip returns only after the server has handled the earlier
        // request, so the next read sees the new EDID.
        connection->collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c));
    }

    // Reads events until `condition` holds; bounded.
    static bool pumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        // Each poll waits up to 20 ms for an event and dispatches it, so the source's callback can
        // run before the condition is checked.
        return VirtualDesktop::waitUntil(
            [&] {
                connection->waitForEvent(20);
                connection->dispatchPendingEvents();
                return condition();
            },
            timeout);
    }

    RandrDisplaySource source_{*connection};
};

TEST_F(RandrDisplaySourceTest, ReadsTheVirtualScreenWithTheFallbackIdentifier)
{
    // With no EDID the identifier falls back to "display-" plus the output name. As the only
    // display, it is main.
    const auto displays = source_.currentDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0], (DisplayInfo{"display-screen", Rect{0, 0, 1920, 1080}, true, "screen"}));
}

TEST_F(RandrDisplaySourceTest, ChoosesThePrimaryMonitorElseTheOneAtTheOrigin)
{
    // The geometry reads width/mm x height/mm +x+y. "none" attaches no output, so the monitor
    // exists only as a region.
    ASSERT_EQ(desktop->runXrandr({"--setmonitor", "right", "960/254x1080/286+960+0", "none"}), 0);
    ASSERT_EQ(desktop->runXrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "none"}), 0);

    auto displays = source_.currentDisplays();
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[0], (DisplayInfo{"display-right", Rect{960, 0, 960, 1080}, false, "right"}));
    // Both "left" and "screen" start at 0,0, so the first one listed at the origin, left at index
    // 1, is main.
    EXPECT_EQ(displays[1], (DisplayInfo{"display-left", Rect{0, 0, 960, 1080}, true, "left"}))
        << "no primary: the first monitor at the origin is main";
    EXPECT_EQ(displays[2].uuid, "display-screen");
    EXPECT_FALSE(displays[2].isMain);

    // Once a primary is set it outranks the origin rule, and exactly one display stays main.
    ASSERT_EQ(desktop->runXrandr({"--output", "screen", "--primary"}), 0);
    displays = source_.currentDisplays();
    ASSERT_EQ(displays.size(), 3u);
    int mains = 0;
    for (const auto& d : displays) {
        SCOPED_TRACE(d.uuid);
        EXPECT_EQ(d.isMain, d.uuid == "display-screen");
        mains += d.isMain;
    }
    EXPECT_EQ(mains, 1);
}

TEST_F(RandrDisplaySourceTest, IdentifiesAMonitorByItsEdid)
{
    struct Case {
        std::string label;
        std::string edid;
        std::string name;
    };
    // With serial 0 the identifier is taken from the whole EDID. Without a name descriptor the
    // name falls back to the output name "screen".
    const std::vector<Case> cases = {
        {"with serial", makeEdid(0x01020304, "DELL U2720Q"), "DELL U2720Q"},
        {"serial 0: the whole EDID", makeEdid(0, "Office"), "Office"},
        {"no name descriptor", makeEdid(77, ""), "screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        setEdid(c.edid);
        const auto displays = source_.currentDisplays();
        ASSERT_EQ(displays.size(), 1u);
        EXPECT_EQ(displays[0].uuid, displayIdentifier(c.edid));
        EXPECT_EQ(displays[0].name, c.name);
        EXPECT_TRUE(displays[0].isMain);
    }
    // The same monitor keeps its identifier when only bytes outside vendor, product and serial
    // change (another port, a firmware revision); with serial 0 any byte counts.
    std::string other = makeEdid(0x01020304, "DELL U2720Q");
    // Byte 20 lies outside vendor, product and serial, so the identifier must not change.
    other[20] = 0x55;
    EXPECT_EQ(displayIdentifier(other), displayIdentifier(makeEdid(0x01020304, "DELL U2720Q")));
}

TEST_F(RandrDisplaySourceTest, ReportsAddedAndDeletedMonitors)
{
    int events = 0;
    source_.start([&](DisplayEvent event) {
        EXPECT_EQ(event, DisplayEvent::reconfigured);
        ++events;
    });
    // Events already queued are dispatched and the count reset, so only the xrandr changes below
    // are counted.
    connection->dispatchPendingEvents();
    events = 0;

    ASSERT_EQ(desktop->runXrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "none"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return events > 0; })) << "after --setmonitor";
    EXPECT_EQ(source_.currentDisplays().size(), 2u);

    events = 0;
    ASSERT_EQ(desktop->runXrandr({"--delmonitor", "left"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return events > 0; })) << "after --delmonitor";
    EXPECT_EQ(source_.currentDisplays().size(), 1u);

    source_.stop();
    events = 0;
    ASSERT_EQ(desktop->runXrandr({"--setmonitor", "right", "960/254x1080/286+960+0", "none"}), 0);
    // The round trip makes sure the server has handled the new monitor and sent any event before
    // the drain starts.
    connection->collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection->raw()));
    // The condition never holds, so this reads events for the full 300 ms.
    pumpUntil([] { return false; }, std::chrono::milliseconds(300)); // drains what arrives
    EXPECT_EQ(events, 0) << "nothing after stop";
}

// What the server cannot be made to show under Xvfb: two identical monitors, and no monitor
// either primary or at the origin.
TEST(DisplaysOfMonitorsTest, IdentifiesNamesAndChoosesTheMain)
{
    const std::string dell = makeEdid(555, "DELL P2419H");
    const std::string unnamed = makeEdid(0, "");
    struct Case {
        std::string label;
        std::vector<MonitorDescription> monitors;
        std::vector<DisplayInfo> expected;
    };
    // The second string of a description is the connector: when two EDIDs are equal, each
    // identifier takes it in. An EDID that cannot be parsed falls back to "display-" plus the
    // name, and an empty list gives no displays.
    const std::vector<Case> cases = {
        {"two identical monitors are told apart by their connectors",
         {{"DP-1", "DP-1", dell, {0, 0, 1920, 1080}, false}, {"DP-2", "DP-2", dell, {1920, 0, 1920, 1080}, true}},
         {{displayIdentifier(dell, "DP-1"), {0, 0, 1920, 1080}, false, "DELL P2419H"},
          {displayIdentifier(dell, "DP-2"), {1920, 0, 1920, 1080}, true, "DELL P2419H"}}},
        {"one of them alone keeps the plain identifier",
         {{"DP-2", "DP-2", dell, {0, 0, 1920, 1080}, false}},
         {{displayIdentifier(dell), {0, 0, 1920, 1080}, true, "DELL P2419H"}}},
        {"no primary and nothing at the origin: the first is main",
         {{"HDMI-1", "HDMI-1", unnamed, {100, 0, 1280, 1024}, false}, {"virtual", "", "", {1380, 0, 800, 600}, false}},
         {{displayIdentifier(unnamed), {100, 0, 1280, 1024}, true, "HDMI-1"},
          {"display-virtual", {1380, 0, 800, 600}, false, "virtual"}}},
        {"the one at the origin, not the first, when none is primary",
         {{"right", "", "", {1920, 0, 1920, 1080}, false}, {"left", "", "", {0, 0, 1920, 1080}, false}},
         {{"display-right", {1920, 0, 1920, 1080}, false, "right"}, {"display-left", {0, 0, 1920, 1080}, true, "left"}}},
        {"an unreadable EDID counts as none", {{"eDP-1", "eDP-1", "garbage", {0, 0, 1366, 768}, true}},
         {{"display-eDP-1", {0, 0, 1366, 768}, true, "eDP-1"}}},
        {"no monitors", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(displaysOf(c.monitors), c.expected);
    }
}

} // namespace
} // namespace vantrel::x11
