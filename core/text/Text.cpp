/*
 * Implements the shared text rules on UTF-8 with ICU. Trimming walks code points inward from both
 * ends, while equality, case-insensitive equality and ordering compare NFC forms. Each comparison
 * first checks whether both texts are pure ASCII, where NFC changes nothing, and then works on the
 * bytes directly without converting to UTF-16.
 */
#include "core/text/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace vantrel::core::text {
namespace {

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isTrimmable(UChar32 c, TrimSet set)
{
    // Tab and every space separator (U+0020, U+00A0, U+3000 …) are trimmed in both sets; only
    // `whitespaceAndNewlines` goes on to the line breaks.
    if (c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR)
        return true;
    if (set == TrimSet::blanks)
        return false;
    switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

const icu::Normalizer2& nfc()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return *instance; // ICU's own data: present whenever the library loads
}

icu::UnicodeString toUnicode(std::string_view s)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString composed(const icu::UnicodeString& s)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfc().normalize(s, status);
    // If normalizing fails, the text is used uncomposed, so comparisons fall back to its own code
    // points.
    return U_SUCCESS(status) ? result : s;
}

} // namespace

std::string trimmed(std::string_view s, TrimSet set)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());

    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // A malformed byte sequence (c negative) ends the trim, so that byte and everything after
        // it are kept.
        if (c < 0 || !isTrimmable(c, set))
            break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // Walks back from `end` without going below `begin`, so a text made only of trimmable
        // characters ends with begin == end and gives the empty text.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isTrimmable(c, set))
            break;
        end = previous;
    }
    return std::string(s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

std::size_t characterCount(std::string_view s)
{
    return static_cast<std::size_t>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).countChar32());
}

std::string canonicalForm(std::string_view s)
{
    // ASCII text is already in NFC, so it is returned without an ICU round trip.
    if (isAscii(s))
        return std::string(s);
    return toUtf8(composed(toUnicode(s)));
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // Distinct ASCII texts are never canonically equivalent.
    if (isAscii(a) && isAscii(b))
        return false;
    return canonicalForm(a) == canonicalForm(b);
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (isAscii(a) && isAscii(b)) {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // Lowering each byte suffices for ASCII: case folding maps A–Z to a–z and
                   // changes no other ASCII character.
                   return u_tolower(static_cast<unsigned char>(x)) == u_tolower(static_cast<unsigned char>(y));
               });
    }
    auto folded = [](std::string_view s) {
        icu::UnicodeString u = composed(toUnicode(s));
        u.foldCase(U_FOLD_CASE_DEFAULT);
        return composed(u); // folding may leave a text that is no longer composed
    };
    return folded(a) == folded(b);
}

int standardCompare(std::string_view a, std::string_view b)
{
    // UTF-8 byte order is code-point order.
    if (isAscii(a) && isAscii(b))
        return a.compare(b);
    return canonicalForm(a).compare(canonicalForm(b));
}

} // namespace vantrel::core::text
