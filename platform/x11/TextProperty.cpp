/*
 * Turns X text property bytes into UTF-8. sanitizeUtf8 copies each sequence that
 * validSequenceLength accepts and puts U+FFFD for each byte that starts none; latin1ToUtf8 encodes
 * each byte as the code point of the same value.
 */
#include "platform/x11/TextProperty.h"

#include <algorithm>
#include <cstdint>

namespace vantrel::x11::TextProperty {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

void appendCodePoint(std::string& out, std::uint32_t cp)
{
    // From latin1ToUtf8 only values below 0x100 arrive; 0xE9 takes the 2-byte branch and gives
    // 0xC3 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at `i`, or 0 when it is not one.
std::size_t validSequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (c < 0x80)
        return 1;
    // 0xC0, 0xC1 and 0xF5 and above start no valid sequence, and neither do lone continuation
    // bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end is rejected, which also keeps byte() inside the view.
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // E0 80 80 is overlong, ED A0 80 decodes to the surrogate 0xD800, and F4 90 80 80 decodes to
    // 0x110000, so all three are rejected.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string sanitizeUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = validSequenceLength(bytes, i);
        // A rejected byte advances one, so E2 82 cut off at the end gives two replacements.
        if (length == 0) {
            out += replacement;
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        appendCodePoint(out, static_cast<unsigned char>(c));
    return out;
}

} // namespace vantrel::x11::TextProperty
