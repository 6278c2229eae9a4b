/*
 * Builds a display set's signature by sorting its uuids, and compares two signatures element by
 * element with canonical equality, so lists of different length never match.
 */
#include "core/records/DisplaySignature.h"

#include <algorithm>

namespace vantrel::core {

std::vector<std::string> signature(const std::vector<DisplayInfo>& displays)
{
    std::vector<std::string> ids;
    ids.reserve(displays.size());
    for (const auto& display : displays)
        ids.push_back(display.uuid);
    // Stable, so uuids that tie under standardLess keep their listed order.
    std::stable_sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        return text::standardLess(a, b);
    });
    return ids;
}

bool sameSignature(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return text::canonicallyEqual(x, y); });
}

} // namespace vantrel::core
