/*
 * Copies text to the output one character at a time, decoding UTF-8 with ICU, so each well-formed
 * character that is not a control character is copied as its original bytes and each control
 * character becomes a short escape.
 */
#include "cli/TerminalText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace vantrel::cli::TerminalText {

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for an ill-formed sequence and has already moved i past
        // it, so one U+FFFD stands for those bytes.
        if (c < 0) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        if (u_charType(c) != U_CONTROL_CHAR) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        switch (c) {
        case 0x1B: out += "\\e"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
        }
    }
    return out;
}

} // namespace vantrel::cli::TerminalText
