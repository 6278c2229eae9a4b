/*
 * Builds minimal 128-byte EDID blocks and checks what Edid::parse reads from them, what it
 * rejects, and how displayIdentifier turns the bytes, with an optional connector name, into an
 * upper-case UUID.
 */
#include "platform/common/Edid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

namespace vantrel::platform {
namespace {

// Returns a 128-byte block with the eight-byte header, fixed vendor and product bytes, the serial
// written low byte first at offsets 12 to 15, and, when a name is given, a descriptor at offset 90
// holding it.
std::string edidWith(std::uint32_t serial, const char* name)
{
    std::string edid(128, '\0');
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(edid.data(), header, sizeof header);
    edid[8] = 0x4C; // "SAM"
    edid[9] = 0x2D;
    edid[10] = 0x0E;
    edid[11] = 0x71;
    for (int i = 0; i < 4; ++i)
        edid[12 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
    if (name) {
        // Byte 93 tags the descriptor at offset 90; its text starts at 95 and is 13 bytes, the
        // name ended by a newline and padded with spaces, so "S27C650" reads back without either.
        edid[90 + 3] = static_cast<char>(0xFC);
        std::string text = name;
        text += '\n';
        text.resize(13, ' ');
        std::memcpy(edid.data() + 95, text.data(), 13);
    }
    return edid;
}

TEST(EdidTest, ReadsVendorProductSerialAndName)
{
    const auto edid = Edid::parse(edidWith(0xA1B2C3D4, "S27C650"));
    ASSERT_TRUE(edid);
    // Bytes 8 and 9 are read high byte first, giving 0x4C2D, while the product in bytes 10 and 11
    // is read low byte first, giving 0x710E.
    EXPECT_EQ(edid->vendor, 0x4C2D);
    EXPECT_EQ(edid->product, 0x710E);
    EXPECT_EQ(edid->serial, 0xA1B2C3D4u);
    EXPECT_EQ(edid->monitorName, "S27C650");
    EXPECT_EQ(Edid::parse(edidWith(1, nullptr))->monitorName, "");
}

TEST(EdidTest, RejectsWhatIsNotAnEdid)
{
    EXPECT_FALSE(Edid::parse(""));
    // A block one byte short of 128 is refused.
    EXPECT_FALSE(Edid::parse(edidWith(1, "x").substr(0, 127)));
    std::string broken = edidWith(1, "x");
    broken[1] = 0;
    EXPECT_FALSE(Edid::parse(broken));
}

TEST(EdidTest, IdentifierIsAnUpperCaseUuidThatFollowsTheRightBytes)
{
    const std::regex uuidForm("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    const std::string a = edidWith(1234, "Left");
    EXPECT_TRUE(std::regex_match(displayIdentifier(a), uuidForm)) << displayIdentifier(a);
    EXPECT_EQ(displayIdentifier(a), displayIdentifier(a));

    // With a serial, only vendor, product and serial count; a name change does not matter.
    EXPECT_EQ(displayIdentifier(a), displayIdentifier(edidWith(1234, "Renamed")));
    EXPECT_NE(displayIdentifier(a), displayIdentifier(edidWith(1235, "Left")));
    // Without a serial every byte counts.
    EXPECT_NE(displayIdentifier(edidWith(0, "Left")), displayIdentifier(edidWith(0, "Right")));
    // Two identical monitors are told apart by their connectors.
    EXPECT_NE(displayIdentifier(a, "DP-1"), displayIdentifier(a, "DP-2"));
    EXPECT_NE(displayIdentifier(a, "DP-1"), displayIdentifier(a));
}

} // namespace
} // namespace vantrel::platform
