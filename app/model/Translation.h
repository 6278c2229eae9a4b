#pragma once

#include <string>
#include <string_view>

namespace vantrel::app {

// Looks up a fixed text of the interface in the installed translations; the key is the Japanese
// text itself, which is what shows when there is no translation. Fits core::OutcomeText::Translate.
std::string translateText(std::string_view japanese);

} // namespace vantrel::app
