#pragma once

#include <string>
#include <string_view>

namespace vantrel::x11 {

// Conversions of X text properties to UTF-8. Titles come in three encodings: UTF8_STRING
// (_NET_WM_NAME and modern WM_NAME), STRING (Latin-1) and COMPOUND_TEXT (ISO 2022, what xterm
// and other Xlib clients set), which Xlib converts (XlibTextConverter).
namespace TextProperty {

// Valid UTF-8 kept as it is; every invalid byte becomes U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Latin-1 (ISO 8859-1) to UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

} // namespace TextProperty
} // namespace vantrel::x11
