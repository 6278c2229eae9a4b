/*
 * Reads vendor, product, serial and monitor name out of a display's EDID block. It also turns the
 * block into an identifier in UUID form: a 128-bit FNV-1a hash of the vendor-product-serial text,
 * or of the raw bytes, joined with an optional salt.
 */
#include "platform/common/Edid.h"

#include <array>
#include <cstdio>

namespace vantrel::platform {
namespace {

constexpr std::array<unsigned char, 8> header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

unsigned char at(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// 128-bit FNV-1a: small, well spread and the same on every machine.
unsigned __int128 fnv1a128(std::string_view data)
{
    const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) + 0x13B;
    unsigned __int128 hash = (static_cast<unsigned __int128>(0x6C62272E07BB0142ULL) << 64) | 0x62B821756295C58DULL;
    for (const char c : data) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
    return hash;
}

} // namespace

std::optional<Edid> Edid::parse(std::string_view bytes)
{
    // Nothing for blocks under 128 bytes or whose first eight bytes differ from `header`.
    if (bytes.size() < 128)
        return std::nullopt;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (at(bytes, i) != header[i])
            return std::nullopt;
    }
    Edid edid;
    // Vendor is read high byte first, product and serial low byte first: bytes 10 and 11 of 0x34
    // and 0x12 give product 0x1234.
    edid.vendor = static_cast<std::uint16_t>((at(bytes, 8) << 8) | at(bytes, 9));
    edid.product = static_cast<std::uint16_t>(at(bytes, 10) | (at(bytes, 11) << 8));
    edid.serial = static_cast<std::uint32_t>(at(bytes, 12)) | (static_cast<std::uint32_t>(at(bytes, 13)) << 8)
        | (static_cast<std::uint32_t>(at(bytes, 14)) << 16) | (static_cast<std::uint32_t>(at(bytes, 15)) << 24);
    // Four 18-byte descriptors; a display descriptor starts with 0, 0, 0, then its tag.
    for (std::size_t offset = 54; offset + 18 <= 126; offset += 18) {
        if (at(bytes, offset) != 0 || at(bytes, offset + 1) != 0 || at(bytes, offset + 3) != 0xFC)
            continue;
        std::string name;
        // The name takes at most 13 bytes and ends early at a line feed. Bytes outside printable
        // ASCII become '?', and trailing spaces are dropped.
        for (std::size_t i = offset + 5; i < offset + 18 && at(bytes, i) != 0x0A; ++i) {
            const unsigned char c = at(bytes, i);
            name += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
        }
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        edid.monitorName = name;
        break;
    }
    return edid;
}

std::string displayIdentifier(std::string_view edidBytes, std::string_view salt)
{
    std::string key;
    const auto edid = Edid::parse(edidBytes);
    // Vendor 0xABCD, product 0x1234 and serial 42 give the key "ABCD-1234-0000002A". A zero serial
    // or an unparsable block falls back to all the bytes.
    if (edid && edid->serial != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%04X-%04X-%08X", edid->vendor, edid->product, edid->serial);
        key = text;
    } else {
        key = std::string(edidBytes);
    }
    // The same display yields a different identifier for each salt.
    if (!salt.empty()) {
        key += '\0';
        key += salt;
    }
    unsigned __int128 hash = fnv1a128(key);
    // Mark it as a version-8 (custom) UUID of the RFC 4122 variant, like any other UUID text.
    const auto hi = static_cast<std::uint64_t>(hash >> 64);
    const auto lo = static_cast<std::uint64_t>(hash);
    // The low nibble-group's top four bits, which are bits 12 to 15 of the third group, become 8,
    // and the top two bits of the fourth group become binary 10. The other 122 bits come from the
    // hash.
    const std::uint64_t h = (hi & ~0xF000ULL) | 0x8000ULL;
    const std::uint64_t l = (lo & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
    char text[40];
    std::snprintf(text, sizeof text, "%08llX-%04llX-%04llX-%04llX-%012llX",
                  static_cast<unsigned long long>(h >> 32), static_cast<unsigned long long>((h >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(h & 0xFFFF), static_cast<unsigned long long>(l >> 48),
                  static_cast<unsigned long long>(l & 0xFFFFFFFFFFFFULL));
    return text;
}

} // namespace vantrel::platform
