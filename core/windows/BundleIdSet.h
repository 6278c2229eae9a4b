#pragma once

#include <optional>
#include <set>
#include <string>

namespace vantrel::core {

using BundleIdSet = std::set<std::string>;

// The id a window of `applicationId` is listed under in a listing limited to `only` (every
// application when there is no limit); nothing when the limit leaves it out. Ids that differ only
// in ASCII case are one application, listed as the limit spells it: KWin reports an Xwayland
// window's class in lower case ("xterm") where X11 gives it as the application set it ("XTerm"),
// and one layout file serves both sessions.
std::optional<std::string> listedBundleID(const std::optional<BundleIdSet>& only, const std::string& applicationId);

} // namespace vantrel::core
