#include "platform/x11/TextProperty.h"

#include <algorithm>
#include <cstdint>

namespace vantrel::x11::TextProperty {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

void appendCodePoint(std::string& out, std::uint32_t cp)
{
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
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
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

std::string compoundTextToUtf8(std::string_view bytes)
{
    std::string out;
    bool glKnown = true; // GL starts as ASCII
    bool grKnown = true; // GR starts as the right half of Latin-1
    bool inUnknownRun = false;
    const auto unknown = [&] {
        if (!inUnknownRun)
            out += replacement;
        inUnknownRun = true;
    };
    const auto known = [&](std::uint32_t cp) {
        appendCodePoint(out, cp);
        inUnknownRun = false;
    };

    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        const unsigned char c = byte(i);
        if (c == 0x1B) { // escape sequence: intermediates 0x20–0x2F, then one final byte
            std::size_t j = i + 1;
            while (j < bytes.size() && byte(j) >= 0x20 && byte(j) <= 0x2F)
                ++j;
            if (j >= bytes.size())
                break;
            const std::string_view intermediates = bytes.substr(i + 1, j - i - 1);
            const unsigned char final = byte(j);
            i = j + 1;
            if (intermediates == "(") {
                glKnown = final == 'B';
            } else if (intermediates == "-") {
                grKnown = final == 'A';
            } else if (intermediates == ")" || intermediates.starts_with("$")) {
                if (intermediates.ends_with(")"))
                    grKnown = false;
                else
                    glKnown = false;
            } else if (intermediates == "%" && final == 'G') { // UTF-8 until ESC % @
                std::size_t end = bytes.find("\x1B%@", i);
                if (end == std::string_view::npos)
                    end = bytes.size();
                out += sanitizeUtf8(bytes.substr(i, end - i));
                inUnknownRun = false;
                i = end == bytes.size() ? end : end + 3;
            } else if (intermediates == "%/" && i + 2 <= bytes.size()) { // extended segment
                const std::size_t length = (byte(i) & 0x7F) * 128u + (byte(i + 1) & 0x7F);
                i = std::min(bytes.size(), i + 2 + length);
                unknown();
            }
            continue;
        }
        if (c == 0x9B) { // CSI: direction changes, skipped up to their final byte
            ++i;
            while (i < bytes.size() && !(byte(i) >= 0x40 && byte(i) <= 0x7E))
                ++i;
            ++i;
            continue;
        }
        ++i;
        if (c == '\t' || c == '\n')
            known(c);
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            continue; // other controls carry no text
        else if (c < 0x80)
            glKnown ? known(c) : unknown();
        else
            grKnown ? known(c) : unknown();
    }
    return out;
}

} // namespace vantrel::x11::TextProperty
