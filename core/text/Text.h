#pragma once

#include <string>
#include <string_view>

// Text rules shared by the whole system. Texts are UTF-8. Equality is Unicode canonical
// equivalence; the standard ordering is canonical equivalence, then code-point order.
namespace vantrel::core::text {

// What `trimmed` removes at both ends.
enum class TrimSet {
    // The Unicode space separators (including U+3000), tab, U+000A–U+000D, U+0085, U+2028 and
    // U+2029: what is stripped from names the user types.
    whitespaceAndNewlines,
    // The Unicode space separators and tab; line breaks stay.
    blanks,
};

std::string trimmed(std::string_view s, TrimSet set = TrimSet::whitespaceAndNewlines);

// True when the two texts are canonically equivalent (é precomposed equals e + U+0301).
bool canonicallyEqual(std::string_view a, std::string_view b);

// True when the texts are equal under Unicode case folding and canonical equivalence (no folding
// of width or diacritics).
bool equalIgnoringCase(std::string_view a, std::string_view b);

// The standard ordering: negative, zero or positive like strcmp. Canonically equivalent texts
// compare equal; otherwise code-point order of their canonical forms.
int standardCompare(std::string_view a, std::string_view b);

inline bool standardLess(std::string_view a, std::string_view b)
{
    return standardCompare(a, b) < 0;
}

// Canonical composition (NFC) of `s`; equal results mean canonically equivalent texts.
std::string canonicalForm(std::string_view s);

// The number of characters (code points) of `s`; a malformed byte counts as one.
std::size_t characterCount(std::string_view s);

} // namespace vantrel::core::text
