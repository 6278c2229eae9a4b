/*
 * Decodes strict Base64 by stripping the trailing padding, feeding each remaining character's six
 * bits into a running buffer and emitting a byte whenever eight bits have collected. A wrong
 * length, a character outside the alphabet, or leftover bits that are not zero make it return
 * nothing.
 */
#include "core/text/Base64.h"

#include <cstdint>

namespace vantrel::core::text {
namespace {

int base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // An '=' anywhere but the last two places stays in `digits` and fails there as a non-digit.
    if (text.ends_with("=="))
        padding = 2;
    else if (text.ends_with('='))
        padding = 1;
    const std::string_view digits = text.substr(0, text.size() - padding);

    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : digits) {
        const int value = base64Digit(c);
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
        }
    }
    // E.g. "TQ==": its 12 bits give the one byte 77 and leave 4 bits, which must be zero.
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace vantrel::core::text
