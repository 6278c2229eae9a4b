/*
 * Finds the id a window's application is listed under by trying an exact lookup in the set first,
 * then a scan of the set that ignores ASCII case.
 */
#include "core/windows/BundleIdSet.h"

#include <algorithm>

namespace vantrel::core {
namespace {

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    // Only A to Z are folded, so other bytes must match exactly; std::equal with both ranges makes
    // strings of different length never equal.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

} // namespace

std::optional<std::string> listedBundleID(const std::optional<BundleIdSet>& only, const std::string& applicationId)
{
    if (!only || only->count(applicationId))
        return applicationId;
    const auto same = std::find_if(only->begin(), only->end(),
                                   [&](const std::string& id) { return equalIgnoringAsciiCase(id, applicationId); });
    return same == only->end() ? std::nullopt : std::optional<std::string>(*same);
}

} // namespace vantrel::core
