#pragma once

#include "core/records/DisplayInfo.h"

#include <string>
#include <vector>

namespace vantrel::core {

// The display signature: the identifiers of the given displays in the standard text ordering,
// duplicates kept. The same set of displays gives the same signature in whatever order it is
// listed.
std::vector<std::string> signature(const std::vector<DisplayInfo>& displays);

// Whole-list comparison, element by element.
bool sameSignature(const std::vector<std::string>& a, const std::vector<std::string>& b);

} // namespace vantrel::core
