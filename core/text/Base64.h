#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::core::text {

// Strict standard Base64 (RFC 4648, section 4): the standard alphabet, padded to a multiple of
// four characters, no white space, and unused bits of the last group zero. Nothing for any other
// text, the empty text included.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text);

} // namespace vantrel::core::text
