#pragma once

#include <string>
#include <string_view>

// Text that came from elsewhere (window titles any X client sets, layout names, display names)
// made safe for a terminal and for scripts that read lines and tab-separated fields: control
// characters are shown as escapes instead of acting (\e, \n, \r, \t, \xNN for the other C0
// characters and DEL, \u0080 … \u009f for the C1 ones, which some terminals act on too), and
// bytes that are not UTF-8 become U+FFFD. All other text, any script, passes as it is. The JSON
// output needs none of this: JSON escapes control characters itself and stays exact.
namespace vantrel::cli::TerminalText {

std::string escaped(std::string_view text);

} // namespace vantrel::cli::TerminalText
